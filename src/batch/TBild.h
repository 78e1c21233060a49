#pragma once
// Horizon picker: the photo shown maximised, the user clicks the horizon's vertex.
#include <QWidget>

class TBild : public QWidget {
    Q_OBJECT
public:
    explicit TBild(QWidget* parent = nullptr);
};
