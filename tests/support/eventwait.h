#pragma once
// Waiting in a test for something the GUI thread's queue brings: the queue is delivered until
// the condition holds. Needs a QCoreApplication.
//
// Use LM_TRY_EQ / LM_TRY_TRUE rather than QtTest's QTRY_ macros: under GoogleTest a QTRY_ that
// times out only returns from the test, which then counts as passed.

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace lmtest {

// A generous limit for a loaded machine.
inline constexpr int kWaitMs = 15000;

// Delivers the queue until done() holds; false after timeoutMs.
inline bool waitUntil(const std::function<bool()> &done, int timeoutMs = kWaitMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        QCoreApplication::processEvents();
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace lmtest

// Delivers the queue until actual == expected, then asserts it: a time-out fails the test with
// both values. Like every ASSERT_, only inside a function returning void.
#define LM_TRY_EQ_WITHIN(actual, expected, timeoutMs)                                        \
    do {                                                                                     \
        ::lmtest::waitUntil([&] { return bool((actual) == (expected)); }, (timeoutMs));      \
        ASSERT_EQ(actual, expected);                                                         \
    } while (false)
#define LM_TRY_EQ(actual, expected) LM_TRY_EQ_WITHIN(actual, expected, ::lmtest::kWaitMs)

#define LM_TRY_TRUE_WITHIN(condition, timeoutMs)                                             \
    do {                                                                                     \
        ASSERT_TRUE(::lmtest::waitUntil([&] { return bool(condition); }, (timeoutMs)))       \
            << "still false: " #condition;                                                   \
    } while (false)
#define LM_TRY_TRUE(condition) LM_TRY_TRUE_WITHIN(condition, ::lmtest::kWaitMs)
