/*
 * Checks that a registered host gets a positive integer word that leads back to it, and that a
 * forgotten host's word stays dead even after that host registers again. The first test drives the
 * table directly through handleOf, forget and find. The second goes through a machine whose table
 * is full, where a further host gets word 0 and is refused without a fault.
 */
#include "script/host_table.h"

#include <gtest/gtest.h>

#include <set>

#include "script/machine.h"
#include "script_asm.h"

using namespace script_test;

TEST(HostTable, WordsStayUniqueAndFindTheirHostsThroughForgetting) {
    TestHost::Log log;
    std::vector<std::unique_ptr<TestHost>> hosts;
    for (int i = 0; i < 1000; ++i) hosts.push_back(std::make_unique<TestHost>("h", &log));
    Rindel::HostTable table(1000);
    std::vector<int32_t> words;
    std::set<int32_t> distinct;
    for (auto& h : hosts) {
        words.push_back(table.handleOf(h.get()));
        EXPECT_GT(words.back(), 0);
        distinct.insert(words.back());
    }
    EXPECT_EQ(distinct.size(), hosts.size());
    // Forget every third host; the rest must still be found both ways.
    for (size_t i = 0; i < hosts.size(); i += 3) table.forget(hosts[i].get());
    // Forgetting i = 0, 3, ..., 999 removes 334 of the 1000 hosts and leaves 666. The forgotten
    // branch does not call handleOf, because that would register the host again.
    for (size_t i = 0; i < hosts.size(); ++i) {
        SCOPED_TRACE(i);
        if (i % 3 == 0) {
            EXPECT_EQ(table.find(words[i]), nullptr);
        } else {
            EXPECT_EQ(table.find(words[i]), hosts[i].get());
            EXPECT_EQ(table.handleOf(hosts[i].get()), words[i]);
        }
    }
    EXPECT_EQ(table.size(), 666);
    // Re-registering takes a freed slot under a new generation: old words stay dead.
    const int32_t again = table.handleOf(hosts[0].get());
    EXPECT_NE(again, words[0]);
    EXPECT_EQ(table.find(again), hosts[0].get());
    EXPECT_EQ(table.find(words[0]), nullptr);
    EXPECT_EQ(table.find(0), nullptr);
    EXPECT_EQ(table.find(-1), nullptr);
    EXPECT_EQ(table.handleOf(nullptr), 0);
}

TEST(HostTable, AFullTableRefusesStartsAndChildren) {
    ImageBuilder b;
    const int child = b.type("Child", b.func(0, Code().ret()));
    b.type("T", b.func(0, Code().report(Code().pushNum(1).newObject(child)).ret()));
    const auto img = b.build();
    Rindel::Machine m(1, 1);  // room for two hosts
    TestHost::Log log;
    TestHost a("a", &log);
    TestHost c("c", &log);
    ASSERT_TRUE(m.load(img.data(), img.size()));
    EXPECT_GT(m.referenceOf(&c).raw, 0);
    ASSERT_TRUE(m.startByName(&a, "T"));
    // Hands the only controller back while the thread keeps running, so the refusals below come
    // from the full table, which holds c and a, and not from a lack of controllers.
    a.controller()->release();
    m.update();  // the child gets no word: NEW gives 0
    EXPECT_NE(std::find(log.begin(), log.end(), "a.n15(0)"), log.end());
    TestHost d("d", &log);
    EXPECT_FALSE(m.startByName(&d, "T"));
    EXPECT_EQ(m.referenceOf(&d).raw, 0);
    EXPECT_EQ(m.faultCount(), 0u);
}
