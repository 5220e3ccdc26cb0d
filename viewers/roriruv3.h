#pragma once
// The Multi View window.

#include <QWidget>

namespace viewers {

class Roriruv3 : public QWidget
{
    Q_OBJECT
public:
    explicit Roriruv3(QWidget *parent = nullptr) : QWidget(parent) {}
};

} // namespace viewers
