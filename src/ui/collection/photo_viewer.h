#pragma once

#include <QStringList>
#include <QWidget>

class QLabel;
class QPushButton;
class QTimer;
class QVBoxLayout;

namespace fvm {

class FlonkerveldManagerApp;

// A separate, non-modal window showing one photo, fitted to 900 x 640. It is
// kept above other windows for its first 500 ms so it doesn't open behind the
// main window; after that normal stacking applies. Opened on one of a
// piece's photos, it steps through them with "Vorige" and "Volgende" or the
// arrow keys, and says which it shows ("Foto 2 van 4").
class PhotoViewer : public QWidget {
    Q_OBJECT
public:
    static constexpr int keep_on_top_ms = 500;

    // photos: the ones to step through; index: the one shown first.
    PhotoViewer(FlonkerveldManagerApp& app, const QStringList& photos, int index = 0);

    // The photo shown.
    const QString& photo_path() const { return photos_[index_]; }
    int index() const { return index_; }
    // Shows the photo that many places on (back when negative), as far as there is one.
    void step(int by);
    // Whether the image could be read (otherwise only the failure text shows).
    bool loaded() const { return loaded_; }
    QTimer* keep_on_top_timer() const { return keep_on_top_timer_; }
    // Ends the keep-on-top period (the timer calls this).
    void end_keep_on_top();

private:
    void show_photo();
    QWidget* build_steps();

    FlonkerveldManagerApp& app_;
    QStringList photos_;
    int index_ = 0;
    bool loaded_ = false;
    QVBoxLayout* layout_ = nullptr;
    QWidget* picture_ = nullptr;
    QLabel* counter_ = nullptr;
    QPushButton* previous_ = nullptr;
    QPushButton* next_ = nullptr;
    QPushButton* close_ = nullptr;
    QTimer* keep_on_top_timer_ = nullptr;
};

}  // namespace fvm
