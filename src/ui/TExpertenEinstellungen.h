#pragma once
// Expert settings: interpolation, TIFF compression, JPEG quality, size optimisation.
#include <QDialog>

class TExpertenEinstellungen : public QDialog {
    Q_OBJECT
public:
    explicit TExpertenEinstellungen(QWidget* parent = nullptr);
};
