#pragma once
#include <QByteArray>

// Redirects the process's standard output and standard error (file
// descriptors 1 and 2) into temporary files until take() is called.
class std_stream_capture {
public:
    std_stream_capture();
    ~std_stream_capture();
    std_stream_capture(const std_stream_capture&) = delete;
    std_stream_capture& operator=(const std_stream_capture&) = delete;

    struct result {
        QByteArray out;
        QByteArray err;
    };
    // Restores the streams and returns what was written meanwhile.
    result take();

private:
    int saved_out = -1;
    int saved_err = -1;
    int file_out = -1;
    int file_err = -1;
};
