#pragma once

#include <optional>

#include <QStringList>
#include <QWidget>

class QComboBox;
class QPushButton;

namespace fvm {

class FlonkerveldManagerApp;

// The small modal window "Doosetiketten" before the labels are made: which
// location ("Alle locaties" or one of them), then "Maken" or "Annuleren".
class BoxLabelsWindow : public QWidget {
    Q_OBJECT
public:
    // locations: the locations that have labels, as the storage tree holds
    // them (the empty text for the unknown location).
    BoxLabelsWindow(FlonkerveldManagerApp& app, const QStringList& locations);

    QComboBox* location_choice() const { return choice_; }
    // The chosen location, or nothing for all of them.
    std::optional<QString> chosen_location() const;

Q_SIGNALS:
    void make_requested(const std::optional<QString>& location);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void make();

    QStringList locations_;
    QComboBox* choice_ = nullptr;
};

}  // namespace fvm
