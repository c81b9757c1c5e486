#pragma once

#include "logic/common/ContextContainer.h"
#include "logic/device/VoltoDefines.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class AudioRecordBL;
class FullScreenWidget;
class RecordVolumeDialog;
class SubtitleWidget;
class QWidget;

// Carries out the actions of one remote: smart recording and live subtitles,
// the pointer effects and their size on the volume keys, and the notices of
// M-key switches and device messages. One exists per connected remote; it
// owns that remote's overlays and recording flow.
class FunctionImpl : public QObject, public ContextContainer
{
    Q_OBJECT
public:
    using ReleaseCallback = std::function<void(const QString& message)>;

    // `window` becomes the parent of the volume indicator.
    FunctionImpl(QWidget* window, DeviceContext* context, QObject* parent = nullptr);
    ~FunctionImpl() override;

    // Stores the context and hands it to the recording flow and the overlays.
    void setContext(DeviceContext* context) override;

    // The remote goes away: everything it shows is hidden and a recording or
    // subtitle run is ended and saved. `callback` is called exactly once:
    // when that save has ended (with its outcome), or at once (with an empty
    // text) when nothing was running. The owner may delete this object in
    // the callback, not before. Actions that still arrive are ignored.
    void releaseDevice(ReleaseCallback callback);

    // The name of a recording action type in notices ("录音" or "字幕").
    static QString functionName(Volto_Action_Type type);
    // The display name of an M-key function code. A code the remote does not
    // know makes the M key an air mouse, and is named so.
    static QString mKeyFunctionName(int code);
    // The M key's function code by the remote's settings: the fixed function,
    // or the entry of the function list the index points at; negative when
    // neither is set.
    int mKeyFunctionCode() const;

    AudioRecordBL* recorder() const { return audio; }
    SubtitleWidget* subtitleBar() const { return subtitle; }
    RecordVolumeDialog* volumeIndicator() const;
    FullScreenWidget* pointerOverlay() const { return overlay; }

public slots:
    void invokeFunction(Volto_Action_Type messageType, Volto_Function_Flags flags, QString msg);
    void subtitle_showText(QString text);
    void subtitle_showTranslatedText(QString text);

private:
    void recordAction(Volto_Action_Type type, Volto_Function_Flags flags);
    // The name of this remote's recording cache file.
    QString cacheName() const;
    void startRecording(Volto_Action_Type type, Volto_Function_Flags flags);
    void stopRecording();
    void overlayAction(int mode, Volto_Function_Flags flags);
    void mKeyAction(Volto_Function_Flags flags, const QString& msg);
    void volumeAction(Volto_Function_Flags flags);

    AudioRecordBL* audio = nullptr;
    SubtitleWidget* subtitle = nullptr;
    // A child of the window, which may be closed first.
    QPointer<RecordVolumeDialog> volumeDialog;
    FullScreenWidget* overlay = nullptr;

    QMetaObject::Connection notifyConnection;
    QMetaObject::Connection textConnection;
    QMetaObject::Connection translatedConnection;
    QMetaObject::Connection volumeConnection;
    bool released = false;
};
