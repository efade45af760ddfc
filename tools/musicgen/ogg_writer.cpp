/*
 * Encodes interleaved stereo samples to an Ogg Vorbis file. Samples go in chunks to the analysis
 * stage, which yields blocks; blocks become packets, packets are gathered into pages, and pages
 * are written to the file. A failed write clears one ok flag that stops the loops, and the cleanup
 * at the end runs either way.
 */
#include "ogg_writer.h"

#include <vorbis/vorbisenc.h>

#include <cstdio>

namespace {

// Without flush only pages that are full enough are written and the rest waits in the stream; with
// flush everything pending goes out.
bool writePages(ogg_stream_state& os, std::FILE* f, bool flush) {
    ogg_page page;
    while (flush ? ogg_stream_flush(&os, &page) != 0 : ogg_stream_pageout(&os, &page) != 0) {
        if (std::fwrite(page.header, 1, static_cast<size_t>(page.header_len), f) !=
                static_cast<size_t>(page.header_len) ||
            std::fwrite(page.body, 1, static_cast<size_t>(page.body_len), f) !=
                static_cast<size_t>(page.body_len)) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool writeOgg(const std::string& path, const std::vector<float>& stereo, int sampleRate,
              float quality, int serial, const std::string& title) {
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, 2, sampleRate, quality) != 0) {
        vorbis_info_clear(&vi);
        return false;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_comment_add_tag(&vc, "TITLE", title.c_str());
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, serial);

    std::FILE* f = std::fopen(path.c_str(), "wb");
    bool ok = f != nullptr;
    if (ok) {
        ogg_packet header, comments, codebooks;
        vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
        ogg_stream_packetin(&os, &header);
        ogg_stream_packetin(&os, &comments);
        ogg_stream_packetin(&os, &codebooks);
        // Flushed so that the audio starts on a fresh page, as Vorbis in Ogg requires.
        ok = writePages(os, f, true);
    }
    const size_t frames = stereo.size() / 2;
    const size_t chunk = 1024;
    size_t done = 0;
    bool ended = false;
    bool signalled = false;
    while (ok && !ended) {
        if (done < frames) {
            // The last chunk may be short: 2500 frames go in as 1024, 1024 and 452.
            size_t n = frames - done < chunk ? frames - done : chunk;
            // The library owns this buffer, one array per channel, so the interleaved samples are
            // split here. It is asked for anew before each write.
            float** buf = vorbis_analysis_buffer(&vd, static_cast<int>(n));
            for (size_t i = 0; i < n; ++i) {
                buf[0][i] = stereo[2 * (done + i)];
                buf[1][i] = stereo[2 * (done + i) + 1];
            }
            vorbis_analysis_wrote(&vd, static_cast<int>(n));
            done += n;
        } else if (!signalled) {
            // A count of zero tells the encoder that the input is over, so that it releases what
            // it holds back and marks the last packet.
            vorbis_analysis_wrote(&vd, 0);
            signalled = true;
        } else {
            break;  // drained after the end was signalled
        }
        // One chunk can give no block or several, so this drains what is ready before more samples
        // go in.
        while (ok && vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet) == 1) {
                ogg_stream_packetin(&os, &packet);
                ok = writePages(os, f, false) && ok;
                if (packet.e_o_s != 0) ended = true;
            }
        }
    }
    if (ok) ok = writePages(os, f, true);
    // The close comes before the && so that it runs after a failure too, and its result counts
    // because buffered bytes may be written only now.
    if (f != nullptr) ok = std::fclose(f) == 0 && ok;
    // Taken down in reverse order of setup: the block uses the analysis state, which uses the
    // info.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return ok;
}
