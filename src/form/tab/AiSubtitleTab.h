#pragma once

#include "util/FormContainer.h"
#include "util/IContextBinder.h"

#include <QList>
#include <QPointer>

class QLabel;
class QVBoxLayout;
class SubtitleWidget;

// The presentation-subtitle settings page of a remote: languages, whether
// the bar and the translation are shown, and the bar's font and colours.
// Edits go straight into the remote's settings; a change of the bar's look
// shows a preview bar for two seconds.
class AiSubtitleTab : public FormContainer, public IContextBinder
{
    Q_OBJECT
public:
    static constexpr int PreviewMs = 2000;

    explicit AiSubtitleTab(QWidget* parent = nullptr);
    ~AiSubtitleTab() override;

    void contextChanged() override;

    QLabel* title() const { return titleLabel; }
    // The preview bars still shown.
    QList<SubtitleWidget*> previews() const;

public slots:
    void showPreview(QString text);

private:
    QVBoxLayout* column;
    QLabel* titleLabel;
    QList<QPointer<SubtitleWidget>> previewBars;
};
