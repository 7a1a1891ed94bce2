#pragma once

#include <QWidget>

class QTimer;

namespace fvm {

class FlonkerveldManagerApp;

// A separate, non-modal window showing one photo, fitted to 900 x 640. It is
// kept above other windows for its first 500 ms so it doesn't open behind the
// main window; after that normal stacking applies.
class PhotoViewer : public QWidget {
    Q_OBJECT
public:
    static constexpr int keep_on_top_ms = 500;

    PhotoViewer(FlonkerveldManagerApp& app, const QString& photo_path);

    const QString& photo_path() const { return photo_path_; }
    // Whether the image could be read (otherwise only the failure text shows).
    bool loaded() const { return loaded_; }
    QTimer* keep_on_top_timer() const { return keep_on_top_timer_; }
    // Ends the keep-on-top period (the timer calls this).
    void end_keep_on_top();

private:
    QString photo_path_;
    bool loaded_ = false;
    QTimer* keep_on_top_timer_ = nullptr;
};

}  // namespace fvm
