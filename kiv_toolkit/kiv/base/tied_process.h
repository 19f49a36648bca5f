#pragma once
// A QProcess whose child ends when this process ends, however it ends (a
// crash, a kill, an exit without the child's quit command): on Linux the child
// asks the kernel for SIGTERM on its parent's death before it runs the program.
// The signal follows the thread that started the child, so start it from a
// thread that lives as long as the child should.
#include <QProcess>

namespace kiv {

class tied_process : public QProcess {
public:
    explicit tied_process(QObject* parent = nullptr);

protected:
    void setupChildProcess() override;

private:
    qint64 parent_pid;
};

} // namespace kiv
