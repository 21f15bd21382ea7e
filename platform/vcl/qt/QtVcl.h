// The layer's backend over Qt 6 Widgets: each control's peer is a Qt widget.
//
// Positions and sizes are Qt's device-independent pixels, so HiDPI screens scale them.
// Tests and tools reach the widgets through Widget().
#pragma once

#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include "platform/vcl/Vcl.h"

class QAction;
class QApplication;
class QMenu;
namespace vcl {

QColor ToQColor(TColor color);
QFont ToQFont(const TFont& font);

inline QString ToQString(const UnicodeString& text) {
    return QString::fromStdU16String(text);
}

namespace qt {
class QtForm;
}

struct TControl::Peer {
    QWidget* widget;  // owned: a child of the form's widget
};

struct TForm::Peer {
    qt::QtForm* widget;
};

struct TApplication::Peer {
    QApplication* app = nullptr;
};

namespace qt {

// Return, keypad Enter, Space and the mouse click it.
class QtButton : public QPushButton {
  public:
    QtButton(TButton& control, QWidget* parent);

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    TButton& control_;
};

class QtEdit : public QLineEdit {
  public:
    QtEdit(TEdit& control, QWidget* parent);

    // Inserts the clipboard's text up to its first line break, in place of the selection,
    // as a single-line box takes a paste. Ctrl+V, Shift+Insert, the context menu, the
    // middle button and a drop all come here.
    void PasteFromClipboard(QClipboard::Mode mode = QClipboard::Clipboard);

    // The Paste item of Qt's context menu for a line edit.
    static QAction* PasteAction(const QMenu& menu);

    void UpdateCursorBlinking();

  protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    TEdit& control_;
};

class QtLabel : public QLabel {
  public:
    QtLabel(TLabel& control, QWidget* parent);

  protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    TLabel& control_;
    bool pressed_ = false;
};

class QtForm : public QWidget {
  public:
    explicit QtForm(TForm& form);

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

  private:
    TForm& form_;
    bool shown_ = false;
};

}  // namespace qt

// The Qt widget behind a control.
inline QWidget* Widget(const TControl* control) {
    return control->GetPeer()->widget;
}
inline qt::QtButton* Widget(const TButton* control) {
    return static_cast<qt::QtButton*>(control->GetPeer()->widget);
}
inline qt::QtEdit* Widget(const TEdit* control) {
    return static_cast<qt::QtEdit*>(control->GetPeer()->widget);
}
inline qt::QtLabel* Widget(const TLabel* control) {
    return static_cast<qt::QtLabel*>(control->GetPeer()->widget);
}
inline QWidget* Widget(const TForm* form) {
    return form->GetPeer()->widget;
}

}  // namespace vcl
