// Round trip of a synchronous call over the loopback command channel: the
// server and the client live in this process and share its event loop.
#include "kiv/ipc/ipc_v2_client.h"
#include "kiv/ipc/ipc_v2_server.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLoggingCategory>

#include <cstring>
#include <vector>

namespace {

kiv::ipc_v2_server* server = nullptr;
kiv::ipc_v2_client* client = nullptr;

bool set_up()
{
    server = new kiv::ipc_v2_server;
    client = new kiv::ipc_v2_client;
    server->register_command(QStringLiteral("Echo"), [](QVariantMap args) { return args.value("data"); });
    QString name;
    for (int k = 0; k < 60 && name.isEmpty(); ++k) {
        const QString candidate = QStringLiteral("ipc-bench-") + QString(k, QLatin1Char('z'));
        if (server->start(candidate, false))
            name = candidate;
    }
    if (name.isEmpty())
        return false;
    client->start(name);
    const QDeadlineTimer deadline(10000);
    while (!(client->is_connected() && server->is_connected()) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return client->is_connected() && server->is_connected();
}

void BM_call_sync_round_trip(benchmark::State& state)
{
    const QVariantMap arguments{{"data", QByteArray(int(state.range(0)), 'x')}};
    for (auto _ : state) {
        const QVariant result = client->call_sync(QStringLiteral("Echo"), arguments, 10000);
        if (!result.isValid()) {
            state.SkipWithError("no reply");
            break;
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0) * 2); // there and back
}
BENCHMARK(BM_call_sync_round_trip)->Arg(0)->Arg(4 << 10)->Arg(1 << 20)->UseRealTime();

// The floor: copying the same bytes there and back in memory.
void BM_memcpy_floor(benchmark::State& state)
{
    std::vector<char> a(size_t(state.range(0)) + 1, 'x'), b(a.size());
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), size_t(state.range(0)));
        std::memcpy(a.data(), b.data(), size_t(state.range(0)));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0) * 2);
}
BENCHMARK(BM_memcpy_floor)->Arg(0)->Arg(4 << 10)->Arg(1 << 20);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The channel logs every call at debug level; that would dominate the timing.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));
    benchmark::Initialize(&argc, argv);
    if (!set_up()) {
        fprintf(stderr, "could not connect a client to the server\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    delete client;
    delete server;
    return 0;
}
