#include "kiv/ui/application_log.h"

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Threads print through C stdio and iostreams while the visible window moves
// text every 100 ms: each line must arrive exactly once and whole.
TEST(ApplicationLogStress, ManyThreadsLoseNoLine)
{
    kiv::application_log::init(qApp);
    kiv::application_log* log = kiv::application_log::instance();
    ASSERT_NE(log, nullptr);
    // Every line must be kept to be counted: the 80000 lines are more than a
    // category keeps of a session.
    log->kept_text = std::size_t(16) << 20;
    log->open_log_window();

    constexpr int thread_count = 8;
    constexpr int lines_per_thread = 10000;
    std::vector<std::thread> threads;
    for (int t = 0; t < thread_count; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < lines_per_thread; ++i) {
                char line[96];
                std::snprintf(line, sizeof line, "stress t%d n%05d payload-%d-%d-end\n", t, i, t, i);
                if (t == thread_count - 1) {
                    // The only writer of standard error prints each line in three
                    // writes; stdout lines must not land between them.
                    std::cerr << std::string(line, 10) << std::string(line + 10, 10) << std::string(line + 20);
                } else if (t % 2 == 0) {
                    std::fputs(line, stdout);
                } else {
                    std::cout << std::string(line);
                }
            }
        });
    }
    // Keep the event loop (and so the transfer timer) running while they print.
    std::atomic<bool> done{false};
    std::thread joiner([&] {
        for (auto& thread : threads)
            thread.join();
        done = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&done] { return done.load(); }, 60000));
    joiner.join();
    log->sync_capture();

    const QString app = QCoreApplication::applicationName();
    auto received = [&] { return log->category_for(app).text.count("stress t"); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return received() >= thread_count * lines_per_thread; }, 20000));
    QTest::qWait(250); // a doubled line would show up by now

    std::vector<std::vector<int>> seen(thread_count, std::vector<int>(lines_per_thread, 0));
    int torn = 0;
    const QStringList lines = log->category_for(app).text.split('\n');
    for (const QString& line : lines) {
        if (!line.contains("stress"))
            continue;
        int t = -1, i = -1, t2 = -1, i2 = -1;
        char end[8] = {};
        const QByteArray bytes = line.toLatin1();
        if (std::sscanf(bytes.constData(), "stress t%d n%d payload-%d-%d-%3s", &t, &i, &t2, &i2, end) != 5
            || t != t2 || i != i2 || std::string(end) != "end" || t < 0 || t >= thread_count || i < 0
            || i >= lines_per_thread || !line.startsWith("stress t")) {
            ++torn;
            continue;
        }
        ++seen[t][i];
    }
    EXPECT_EQ(torn, 0);
    for (int t = 0; t < thread_count; ++t) {
        for (int i = 0; i < lines_per_thread; ++i) {
            ASSERT_EQ(seen[t][i], 1) << "thread " << t << " line " << i;
        }
    }
}

} // namespace
