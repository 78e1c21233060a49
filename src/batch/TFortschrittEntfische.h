#pragma once
// Progress window of the batch.
#include <QDialog>

class TFortschrittEntfische : public QDialog {
    Q_OBJECT
public:
    explicit TFortschrittEntfische(QWidget* parent = nullptr);
};
