#pragma once

#include "util/FormContainer.h"
#include "util/IContextBinder.h"

class QLabel;
class QVBoxLayout;

// The smart-recording settings page of a remote: the language the recording
// is recognised in. Edits go straight into the remote's settings.
class VoiceTab : public FormContainer, public IContextBinder
{
    Q_OBJECT
public:
    explicit VoiceTab(QWidget* parent = nullptr);

    void contextChanged() override;

    QLabel* title() const { return titleLabel; }

private:
    QVBoxLayout* column;
    QLabel* titleLabel;
};
