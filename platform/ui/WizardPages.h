#pragma once

#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

class QLabel;
class QPushButton;
class QStackedWidget;

// One page of a wizard: its name (routes name their pages), title and
// subtitle, and what the wizard asks of it.
class TWizardPage : public QWidget
{
public:
    TWizardPage(const QString &name, const QString &title, const QString &subtitle, QWidget *parent = nullptr);

    const QString Name;
    QString Title;
    QString Subtitle;
    // "Suivant >" may be pressed (when the route goes on after the page).
    bool NextEnabled = true;
    // "Terminer" is offered on this page.
    bool FinishVisible = false;
    // Run each time the page becomes the current one; `forward` when it was
    // reached by "Suivant >".
    std::function<void(bool forward)> OnShow;
    // Asked before the page is left by "Suivant >" (forward) or
    // "< Precedent"; false keeps the page.
    std::function<bool(bool forward)> OnCanHide;
};

// The wizard page set: pages, named routes (the pages in the order the
// buttons walk them), a title strip, and the buttons "< Precedent",
// "Suivant >", "Annuler", "Terminer". It can be docked (a plain widget) or
// put in a dialog.
class TWizardPages : public QWidget
{
public:
    explicit TWizardPages(QWidget *parent = nullptr);

    TWizardPage *AddPage(const QString &name, const QString &title, const QString &subtitle);
    TWizardPage *Page(const QString &name) const;
    TWizardPage *CurrentPage() const;
    QString CurrentName() const;

    void AddRoute(const QString &route, const QStringList &pages);
    // The route the buttons follow from now on; the current page stays.
    void SetRoute(const QString &route);
    const QString &Route() const { return m_route; }

    // Shows the page at once (no leave check), as reached going forward or
    // not.
    void ShowPage(const QString &name, bool forward = false);
    // The buttons' work; false when nothing moved.
    bool Next();
    bool Back();
    void Finish();
    void Cancel();
    // After a page's NextEnabled or FinishVisible changed.
    void UpdateButtons();

    // "Terminer" stays in view, disabled, on the pages that do not offer it.
    bool FinishAlwaysVisible = false;

    std::function<void()> OnFinish;
    std::function<void()> OnCancel;

    QLabel *lblTitre;
    QLabel *lblSousTitre;
    QPushButton *btnPrecedent;
    QPushButton *btnSuivant;
    QPushButton *btnAnnuler;
    QPushButton *btnTerminer;

private:
    int IndexInRoute(const QString &name) const;
    QStringList RoutePages() const;

    QStackedWidget *m_pile;
    std::vector<TWizardPage *> m_pages;
    std::vector<std::pair<QString, QStringList>> m_routes;
    QString m_route;
};
