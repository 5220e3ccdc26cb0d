#pragma once
// The Zoomed Picture window.

#include <QWidget>

namespace viewers {

class Roriruv2 : public QWidget
{
    Q_OBJECT
public:
    explicit Roriruv2(QWidget *parent = nullptr) : QWidget(parent) {}
};

} // namespace viewers
