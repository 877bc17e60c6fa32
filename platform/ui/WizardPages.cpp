/*
 * Builds a wizard panel with a title banner, a stack of pages and four buttons, and moves through
 * it along a named route, which is an ordered list of page names. Next and Back look up the
 * current page in the active route, ask its OnCanHide, then leave the switch to ShowPage.
 * UpdateButtons works out the button states from the same lookup and must run after a change of
 * page or route. Pages are matched by name, so a route may be declared before its pages exist.
 */
#include "platform/ui/WizardPages.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

TWizardPage::TWizardPage(const QString &name, const QString &title, const QString &subtitle, QWidget *parent)
    : QWidget(parent), Name(name), Title(title), Subtitle(subtitle)
{
    setObjectName(name);
}

TWizardPages::TWizardPages(QWidget *parent) : QWidget(parent)
{
    auto *racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    auto *bandeau = new QFrame(this);
    bandeau->setObjectName(QStringLiteral("panTitreAssistant"));
    bandeau->setAutoFillBackground(true);
    QPalette blanc = bandeau->palette();
    blanc.setColor(QPalette::Window, Qt::white);
    bandeau->setPalette(blanc);
    auto *titres = new QVBoxLayout(bandeau);
    lblTitre = new QLabel(bandeau);
    lblTitre->setObjectName(QStringLiteral("lblTitre"));
    QFont gras = lblTitre->font();
    gras.setBold(true);
    gras.setPointSize(gras.pointSize() + 2);
    lblTitre->setFont(gras);
    lblSousTitre = new QLabel(bandeau);
    lblSousTitre->setObjectName(QStringLiteral("lblSousTitre"));
    lblSousTitre->setWordWrap(true);
    titres->addWidget(lblTitre);
    titres->addWidget(lblSousTitre);
    racine->addWidget(bandeau);

    m_pile = new QStackedWidget(this);
    racine->addWidget(m_pile, 1);

    auto *boutons = new QHBoxLayout;
    boutons->setContentsMargins(8, 4, 8, 8);
    boutons->addStretch(1);
    auto bouton = [this, boutons](const char *nom, const QString &texte) {
        auto *b = new QPushButton(texte, this);
        b->setObjectName(QString::fromLatin1(nom));
        boutons->addWidget(b);
        return b;
    };
    btnPrecedent = bouton("btnPrecedent", QStringLiteral("< Precedent"));
    btnSuivant = bouton("btnSuivant", QStringLiteral("Suivant >"));
    btnAnnuler = bouton("btnAnnuler", QStringLiteral("Annuler"));
    btnTerminer = bouton("btnTerminer", QStringLiteral("Terminer"));
    racine->addLayout(boutons);
    connect(btnPrecedent, &QPushButton::clicked, this, [this] { Back(); });
    connect(btnSuivant, &QPushButton::clicked, this, [this] { Next(); });
    connect(btnAnnuler, &QPushButton::clicked, this, [this] { Cancel(); });
    connect(btnTerminer, &QPushButton::clicked, this, [this] { Finish(); });
    // Needs the four buttons to exist. With no page and no route yet, it leaves Precedent and
    // Suivant disabled.
    UpdateButtons();
}

TWizardPage *TWizardPages::AddPage(const QString &name, const QString &title, const QString &subtitle)
{
    auto *page = new TWizardPage(name, title, subtitle, m_pile);
    m_pages.push_back(page);
    m_pile->addWidget(page);
    // The first page is shown before the caller receives it, so an OnShow assigned afterwards
    // misses this first showing.
    if (m_pages.size() == 1)
        ShowPage(name);
    return page;
}

TWizardPage *TWizardPages::Page(const QString &name) const
{
    // If two pages share a name, the first one added is found.
    for (TWizardPage *p : m_pages)
        if (p->Name == name)
            return p;
    return nullptr;
}

TWizardPage *TWizardPages::CurrentPage() const
{
    // The cast holds because AddPage puts only TWizardPage objects in the stack. An empty stack
    // gives null.
    return static_cast<TWizardPage *>(m_pile->currentWidget());
}

QString TWizardPages::CurrentName() const
{
    const TWizardPage *p = CurrentPage();
    return p ? p->Name : QString();
}

void TWizardPages::AddRoute(const QString &route, const QStringList &pages)
{
    m_routes.emplace_back(route, pages);
    // The first route added becomes the active one, unless SetRoute has already chosen a name.
    if (m_route.isEmpty())
        m_route = route;
    UpdateButtons();
}

void TWizardPages::SetRoute(const QString &route)
{
    // The name is not checked: an unknown route has no pages, so the current page stays while
    // Precedent and Suivant are disabled.
    m_route = route;
    UpdateButtons();
}

QStringList TWizardPages::RoutePages() const
{
    for (const auto &r : m_routes)
        if (r.first == m_route)
            return r.second;
    return {};
}

int TWizardPages::IndexInRoute(const QString &name) const
{
    return int(RoutePages().indexOf(name));
}

// Jumps straight to a page, without asking OnCanHide or looking at the route. An unknown name
// changes nothing.
void TWizardPages::ShowPage(const QString &name, bool forward)
{
    TWizardPage *page = Page(name);
    if (!page)
        return;
    m_pile->setCurrentWidget(page);
    lblTitre->setText(page->Title);
    lblSousTitre->setText(page->Subtitle);
    // Called once the page is current and before the buttons are updated, so what it changes in
    // NextEnabled or FinishVisible shows at once.
    if (page->OnShow)
        page->OnShow(forward);
    UpdateButtons();
}

bool TWizardPages::Next()
{
    TWizardPage *page = CurrentPage();
    const QStringList pages = RoutePages();
    const int i = page ? int(pages.indexOf(page->Name)) : -1;
    // An index of -1 means no page or a page outside the route. On a route of three pages, index 2
    // is refused because 3 is past the end.
    if (!page || !page->NextEnabled || i < 0 || i + 1 >= pages.size())
        return false;
    // Asked last, so the callback runs only when there is a page to go to.
    if (page->OnCanHide && !page->OnCanHide(true))
        return false;
    ShowPage(pages.at(i + 1), true);
    return true;
}

bool TWizardPages::Back()
{
    TWizardPage *page = CurrentPage();
    const int i = page ? IndexInRoute(page->Name) : -1;
    // Also covers a missing page, whose index is -1, so page can be used without a test below.
    if (i <= 0)
        return false;
    if (page->OnCanHide && !page->OnCanHide(false))
        return false;
    ShowPage(RoutePages().at(i - 1), false);
    return true;
}

void TWizardPages::Finish()
{
    const TWizardPage *page = CurrentPage();
    if (page && page->FinishVisible && OnFinish)
        OnFinish();
}

void TWizardPages::Cancel()
{
    if (OnCancel)
        OnCancel();
}

void TWizardPages::UpdateButtons()
{
    const TWizardPage *page = CurrentPage();
    const QStringList pages = RoutePages();
    const int i = page ? int(pages.indexOf(page->Name)) : -1;
    btnPrecedent->setEnabled(i > 0);
    btnSuivant->setEnabled(page && page->NextEnabled && i >= 0 && i + 1 < pages.size());
    // FinishAlwaysVisible only keeps the button in sight; it stays greyed until the current page
    // sets FinishVisible, the condition Finish itself tests.
    btnTerminer->setVisible(FinishAlwaysVisible || (page && page->FinishVisible));
    btnTerminer->setEnabled(page && page->FinishVisible);
}
