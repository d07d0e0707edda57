#pragma once
// Answers modal dialogs as a user would: each step waits for the modal dialog with the given
// name (the dialog's resource id, or its object name) to come up, then acts on it. Steps run in order; a
// step that never sees its dialog fails the test through `missed`.

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <deque>
#include <functional>

#include "ui/shell/dialog_ids.h"

namespace orva::data::ui::testing {

class ModalDriver {
public:
    using Action = std::function<void(QDialog&)>;
    using Ready = std::function<bool(QDialog&)>;
    ~ModalDriver() { timer_.stop(); }

    // Waits for dialog `name` (and, with `ready`, until the dialog says it is ready), then
    // runs `action` on it.
    void then(const QString& name, Action action, Ready ready = {}) {
        steps_.push_back({name, std::move(action), std::move(ready)});
        if (!timer_.isActive()) start();
    }
    // The process report (7356) works through the records after it comes up: it is ready once
    // its Abort button has gone.
    static bool ProcessingEnded(QDialog& d) {
        auto* abort = shell::FindControl<QPushButton>(&d, 1825);
        return abort && abort->isHidden();
    }
    void whenProcessed(Action action) { then(QStringLiteral("7356"), std::move(action), ProcessingEnded); }
    // Presses button `id` of dialog `name`.
    void press(const QString& name, int id) {
        then(name, [id](QDialog& d) { Click(d, id); });
    }
    bool done() const { return steps_.empty(); }
    QStringList missed;

    static void Click(QWidget& w, int id) {
        auto* b = shell::FindControl<QPushButton>(&w, id);
        if (!b) qWarning("no button %d in %s", id, qPrintable(w.objectName()));
        else if (!b->isEnabled()) qWarning("button %d of %s is disabled", id, qPrintable(w.objectName()));
        else b->click();
    }

private:
    static bool Named(const QDialog& d, const QString& name) {
        const int id = shell::ResourceIdOf(&d);
        return d.objectName() == name || (id != 0 && QString::number(id) == name);
    }
    struct Step {
        QString name;
        Action action;
        Ready ready;
    };
    void start() {
        ticks_ = 0;
        timer_.setInterval(10);
        QObject::disconnect(&timer_, nullptr, nullptr, nullptr);
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start();
    }
    void poll() {
        if (steps_.empty()) {
            timer_.stop();
            return;
        }
        auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (modal && Named(*modal, steps_.front().name) && modal->isVisible() &&
            (!steps_.front().ready || steps_.front().ready(*modal))) {
            Step step = std::move(steps_.front());
            steps_.pop_front();
            ticks_ = 0;
            // The action may open further modal dialogs: run it outside this timer's slot, so
            // the polling goes on inside their event loops.
            QPointer<QDialog> target(modal);
            QTimer::singleShot(0, modal, [target, action = std::move(step.action)] {
                if (target) action(*target);
            });
            return;
        }
        if (++ticks_ > 500) {  // five seconds
            missed << steps_.front().name;
            steps_.clear();
            if (modal) modal->reject();
        }
    }
    std::deque<Step> steps_;
    QTimer timer_;
    int ticks_ = 0;
};

}  // namespace orva::data::ui::testing
