#pragma once

#include <QWidget>

class AiSubtitleTab;
class MKeyTab;
class QStackedWidget;
class RecordTab;
class VoiceTab;
struct DeviceContext;

// The content of one remote's tab: its four pages (smart recording,
// subtitles, the M key, the record list), one shown at a time.
class StackedConfigWidget : public QWidget
{
    Q_OBJECT
public:
    explicit StackedConfigWidget(DeviceContext* context, QWidget* parent = nullptr);

    DeviceContext* context() const { return deviceContext; }
    QStackedWidget* stackedWidget() const { return stack; }
    VoiceTab* voiceTab() const { return voice; }
    AiSubtitleTab* aiSubtitleTab() const { return subtitles; }
    MKeyTab* mKeyTab() const { return mKey; }
    RecordTab* recordTab() const { return records; }

public slots:
    // Shows page index (0 to 3); other values are ignored.
    void setCurrentPage(int index);

private:
    DeviceContext* deviceContext = nullptr;
    QStackedWidget* stack = nullptr;
    VoiceTab* voice = nullptr;
    AiSubtitleTab* subtitles = nullptr;
    MKeyTab* mKey = nullptr;
    RecordTab* records = nullptr;
};
