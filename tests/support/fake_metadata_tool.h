#pragma once
// A metadata tool that speaks the tool's protocol (one argument a line, the
// "{readyN}" marker after each "-executeN") and fails on writes the way a
// real one can: it answers every read with no tags, and on a write answers,
// ends, hangs (sleeps, taking no processor time), stops itself (SIGSTOP),
// answers words that are not the tool's without writing, or writes garbage
// into the middle of the file it is handed and says it updated it.
// Each start and each write it receives adds a line to a file, so that a
// test can count them. The program runs it through the "exiftool_script"
// setting; the tool running now is shut down first.
#include "kiv/metadata/exiftool.h"
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QString>
#include <QStringList>

namespace kiv_test {

class fake_metadata_tool {
public:
    enum class on_write { answer, crash, hang, stop, nonsense, garbage };

    fake_metadata_tool(const QString& folder, on_write behaviour)
        : script_(QDir(folder).filePath(QStringLiteral("fake_tool.pl"))),
          starts_(QDir(folder).filePath(QStringLiteral("fake_tool.starts"))),
          writes_(QDir(folder).filePath(QStringLiteral("fake_tool.writes")))
    {
        const char* what = behaviour == on_write::crash     ? "exit 3;"
                           : behaviour == on_write::hang    ? "sleep 100000;"
                           : behaviour == on_write::stop    ? "kill 'STOP', $$; sleep 100000;"
                           : behaviour == on_write::garbage ? "spoil($file);"
                                                            : "";
        const char* answer = behaviour == on_write::nonsense ? "All is well, I suppose." : "    1 image files updated";
        QFile f(script_);
        ok = f.open(QIODevice::WriteOnly) &&
             f.write(QStringLiteral("use strict; use warnings; $| = 1;\n"
                                    "sub note { open(my $f, '>>', $_[0]); print $f \"x\\n\"; close($f); }\n"
                                    "sub spoil { my $size = -s $_[0]; open(my $f, '+<:raw', $_[0]) or return;\n"
                                    "    seek($f, int($size / 2), 0); print $f 'garbage!garbage!'; close($f); }\n"
                                    "note('%1');\n"
                                    "my $write = 0; my $file = '';\n"
                                    "while (my $line = <STDIN>) {\n"
                                    "    chomp $line;\n"
                                    "    $write = 1 if $line eq '-overwrite_original_in_place';\n"
                                    "    $file = $line if $line =~ m{^/};\n"
                                    "    next unless $line =~ /^-execute(\\d*)$/;\n"
                                    "    if ($write) { note('%2'); %3 }\n"
                                    "    print \"%4\\n\" if $write;\n"
                                    "    print \"{ready$1}\\n\";\n"
                                    "    $write = 0; $file = '';\n"
                                    "}\n")
                         .arg(starts_, writes_, QString::fromLatin1(what), QString::fromLatin1(answer))
                         .toUtf8()) > 0;
        f.close();
        kiv::exiftool::shutdown();
        QSettings().setValue(QStringLiteral("exiftool_script"), script_);
    }
    ~fake_metadata_tool()
    {
        // The installed tool again, with the production limit.
        kiv::exiftool::shutdown();
        QSettings().remove(QStringLiteral("exiftool_script"));
        kiv::exiftool::set_timeout(60000);
    }
    fake_metadata_tool(const fake_metadata_tool&) = delete;
    fake_metadata_tool& operator=(const fake_metadata_tool&) = delete;

    // The script, for a program started with its own settings.
    const QString& script() const { return script_; }
    int starts() const { return lines_in(starts_); }
    int writes() const { return lines_in(writes_); }

    bool ok = false;

private:
    static int lines_in(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll().count('\n') : 0;
    }
    QString script_, starts_, writes_;
};

} // namespace kiv_test
