/*
 * Lists a school year's definitive exclusions on two tabs, open and closed, and unfolds a
 * step-by-step checklist for the open one that is selected. Selecting a row clears the checklist
 * and adds the initial blocks. Ticking a box or answering Oui/Non asks SuiteProcedureExclusion for
 * the next blocks, which AjouteBloc turns into controls placed by hand below m_dernier.
 * m_controles holds these controls in the order they were added, and both removal and resizing
 * rely on that order. SetEcole must come before FormShow, which builds the exclusion list from the
 * school. The rows and m_exclusion point into m_exclusions without owning anything.
 */
#include "discipline/ui/Frm_Exclusion.h"

#include "core/ConstantLists.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "core/base/Messages.h"
#include "discipline/Class_Discipline.h"
#include "discipline/DisciplineEcole.h"
#include "discipline/ui/TitreFenetre.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDateEdit>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

constexpr int kTagExclusion = 1226;
constexpr int kRoleExclusion = Qt::UserRole + 1;
constexpr int kExclusionHauteurEspace = 13;

// One slot for the whole program, created on first use. While it holds an empty function,
// OuvreDecret falls back on the desktop's own opener.
TOuvreurDecret &OuvreurDecret()
{
    static TOuvreurDecret ouvreur;
    return ouvreur;
}

QFont PoliceExclusion(int pixels, bool gras)
{
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(pixels);
    f.setBold(gras);
    return f;
}

// The explicit hide matters: Qt keeps a child hidden this way out of sight when its toolbar is
// shown, until show() is called on the button itself.
QToolButton *BoutonExclusion(QWidget *parent, QHBoxLayout *barre, const char *nom, const QString &texte)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(nom));
    b->setText(texte);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->hide();
    barre->addWidget(b);
    return b;
}

// The labels are set before the widths because they create the columns. Widths are given for
// columns 0 and 1, so a caller must pass at least two titles.
QTreeWidget *ListeExclusion(QWidget *parent, const char *nom, const QStringList &colonnes)
{
    auto *tv = new QTreeWidget(parent);
    tv->setObjectName(QLatin1String(nom));
    tv->setHeaderLabels(colonnes);
    tv->setRootIsDecorated(false);
    tv->setSelectionBehavior(QAbstractItemView::SelectRows);
    tv->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tv->setColumnWidth(0, 200);
    tv->setColumnWidth(1, 80);
    return tv;
}

// Reads back the pointer that ListeExclusions stored as a void pointer. It is good only while
// m_exclusions lives, so whoever resets that list must also empty the trees. A null node gives
// null, which is what an empty selection produces.
TExclusion *ExclusionDuNoeud(const QTreeWidgetItem *n)
{
    return n ? static_cast<TExclusion *>(n->data(0, kRoleExclusion).value<void *>()) : nullptr;
}

} // namespace

// Passing an empty function restores the desktop's default.
void SetOuvreurDecret(TOuvreurDecret ouvreur)
{
    OuvreurDecret() = std::move(ouvreur);
}

TFrmExclusion::TFrmExclusion(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmExclusion"));
    setWindowTitle(QStringLiteral("Gestion des exclusions définitives"));
    auto *racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    AjouteTitreFenetre(this, racine, QStringLiteral("Gestion des exclusions définitives"));

    PanToolbar = new QWidget(this);
    PanToolbar->setObjectName(QStringLiteral("PanToolbar"));
    auto *barre = new QHBoxLayout(PanToolbar);
    barre->setContentsMargins(0, 0, 0, 0);
    btnRetour = BoutonExclusion(PanToolbar, barre, "btnRetour", QStringLiteral("Retour en arrière"));
    btnModifier = BoutonExclusion(PanToolbar, barre, "btnModifier", QStringLiteral("Modifier"));
    btnSupprimer = BoutonExclusion(PanToolbar, barre, "btnSupprimer", QStringLiteral("Supprimer"));
    barre->addStretch();
    racine->addWidget(PanToolbar);

    pageExclusion = new QTabWidget(this);
    pageExclusion->setObjectName(QStringLiteral("pageExclusion"));
    racine->addWidget(pageExclusion, 1);

    tabEnCours = new QWidget(pageExclusion);
    tabEnCours->setObjectName(QStringLiteral("tabEnCours"));
    auto *enCours = new QHBoxLayout(tabEnCours);
    tvEnCours = ListeExclusion(tabEnCours, "tvEnCours",
                               {QStringLiteral("Nom et prénom de l'élève"), QStringLiteral("Classe"),
                                QStringLiteral("Date du dossier")});
    tvEnCours->setMinimumWidth(380);
    enCours->addWidget(tvEnCours, 2);
    ScrollBox1 = new QScrollArea(tabEnCours);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    // The scroll area does not size its content, so AjusteContenu must resize m_contenu whenever a
    // control is added, removed or moved. Otherwise the scroll range would not follow.
    ScrollBox1->setWidgetResizable(false);
    m_contenu = new QWidget;
    m_contenu->setObjectName(QStringLiteral("ScrollBox1Contenu"));
    m_contenu->setFont(PoliceExclusion(11, false));
    m_contenu->resize(kExclusionLargeurLigne + 20, 10);
    ScrollBox1->setWidget(m_contenu);
    enCours->addWidget(ScrollBox1, 3);
    pageExclusion->addTab(tabEnCours, QStringLiteral("Dossiers en cours"));

    tabTerminer = new QWidget(pageExclusion);
    tabTerminer->setObjectName(QStringLiteral("tabTerminer"));
    auto *terminer = new QVBoxLayout(tabTerminer);
    tvTerminer = ListeExclusion(tabTerminer, "tvTerminer",
                                {QStringLiteral("Nom et prénom de l'élève"), QStringLiteral("Classe")});
    terminer->addWidget(tvTerminer);
    pageExclusion->addTab(tabTerminer, QStringLiteral("Dossiers clôturés"));

    // Connected last on purpose: adding the first tab already makes it current, and the handlers
    // need both trees and m_contenu to exist.
    connect(pageExclusion, &QTabWidget::currentChanged, this,
            [this](int index) { pageExclusionChange(index); });
    connect(tvEnCours, &QTreeWidget::currentItemChanged, this, [this] { tvEnCoursChange(); });
}

// Defined here because the header only forward-declares TExclusions, and the unique_ptr needs the
// complete type to delete it.
TFrmExclusion::~TFrmExclusion() = default;

void TFrmExclusion::SetEcole(TEcole *ecole)
{
    m_ecole = ecole;
}

// Starts again from the current school: empties everything, rebuilds the exclusions and shows the
// open ones. Without a school both lists stay empty.
void TFrmExclusion::FormShow()
{
    VideProcedure();
    tvEnCours->clear();
    tvTerminer->clear();
    m_exclusions.reset();
    if (m_ecole)
        m_exclusions = std::make_unique<TExclusions>(m_ecole->AnneeScolaire);
    // Returning to the first tab would reload the list through pageExclusionChange, but only if
    // another tab was current. Blocking the signal and loading explicitly below gives exactly one
    // load in both cases.
    const QSignalBlocker bloque(pageExclusion);
    pageExclusion->setCurrentIndex(0);
    ListeExclusions(false);
}

void TFrmExclusion::pageExclusionChange(int index)
{
    ListeExclusions(index == 1);
}

// Refills one of the two trees from m_exclusions. Loading the open files also clears the
// checklist, so coming back from the closed tab loses the ticks made before; loading the closed
// ones leaves the checklist alone.
void TFrmExclusion::ListeExclusions(bool terminees)
{
    QTreeWidget *tv = terminees ? tvTerminer : tvEnCours;
    if (!terminees)
        VideProcedure();
    {
        // With signals blocked, emptying the tree cannot call tvEnCoursChange in the middle of the
        // reload.
        const QSignalBlocker bloque(tv);
        tv->clear();
    }
    if (!m_exclusions || !m_ecole)
        return;
    for (int i = 0; i < m_exclusions->Count(); ++i) {
        TExclusion *e = m_exclusions->GetItem(i);
        if (e->Termine != terminees)
            continue;
        TEleve *eleve = m_ecole->GetEleveById(e->EleveId);
        // An exclusion whose pupil the school does not know gets no row, so the tree can show
        // fewer rows than m_exclusions counts.
        if (!eleve)
            continue;
        auto *n = new QTreeWidgetItem;
        n->setText(0, eleve->GetNomPrenom());
        n->setText(1, eleve->Classe ? eleve->Classe->GetLibelle() : QString());
        if (!terminees) {
            // The date of the file is that of the fact behind the exclusion. If the fact is not in
            // the pupil's register, the row stays and its date is blank.
            const TFaitDiscipline *fait = eleve->GetRegistreDiscipline()->FindFaitById(e->FaitId);
            n->setText(2, fait ? FormatDateShort(fait->DateFait) : QString());
        }
        n->setData(0, kRoleExclusion, QVariant::fromValue<void *>(e));
        const QSignalBlocker bloque(tv);
        tv->addTopLevelItem(n);
    }
}

// Rebuilds the checklist for the current row. The old controls go first, so a row without a known
// pupil or fact leaves the checklist empty.
void TFrmExclusion::tvEnCoursChange()
{
    VideProcedure();
    m_exclusion = ExclusionDuNoeud(tvEnCours->currentItem());
    // m_eleve is set only when m_exclusion is, so testing m_eleve alone is enough before
    // m_exclusion is used below.
    m_eleve = m_exclusion && m_ecole ? m_ecole->GetEleveById(m_exclusion->EleveId) : nullptr;
    if (!m_eleve)
        return;
    if (const TFaitDiscipline *fait = m_eleve->GetRegistreDiscipline()->FindFaitById(m_exclusion->FaitId))
        AjouteBlocs(EtapesInitialesExclusion(*fait));
}

// Deletes the controls at once, not later through the event loop, so it must not be reached from a
// signal of one of them. Clearing m_dernier makes the next block start at the top again.
void TFrmExclusion::VideProcedure()
{
    qDeleteAll(m_controles);
    m_controles.clear();
    m_dernier = nullptr;
    AjusteContenu();
}

// Cuts the checklist back to the given control, which becomes the anchor for the next block. With
// 8 controls and the given one at index 4, the loop deletes from the end until 5 remain, so 3 go.
// A control that is not in the list changes nothing.
void TFrmExclusion::RetireApres(QWidget *controle)
{
    const int i = m_controles.indexOf(controle);
    if (i < 0)
        return;
    while (m_controles.size() > i + 1) {
        // Only what came after the answering control: never the sender itself.
        delete m_controles.takeLast();
    }
    m_dernier = controle;
    AjusteContenu();
}

// The first argument says that the checklist is empty; the two zeros are then mere fillers for the
// missing control.
int TFrmExclusion::HautSuivant() const
{
    return HautSuivantExclusion(m_dernier == nullptr, m_dernier ? m_dernier->y() : 0,
                                m_dernier ? m_dernier->height() : 0);
}

// Every control of the checklist goes through here, which is what makes it known to removal and
// resizing. Pass false for dernier when the control sits beside another, so that the next block is
// not placed below it.
QWidget *TFrmExclusion::Place(QWidget *w, int gauche, int haut, int largeur, int hauteur, bool dernier)
{
    w->setGeometry(gauche, haut, largeur, hauteur);
    w->show();
    m_controles.append(w);
    if (dernier)
        m_dernier = w;
    return w;
}

void TFrmExclusion::AjouteBlocs(const QList<TElementExclusion> &blocs)
{
    for (const TElementExclusion &b : blocs)
        AjouteBloc(b);
}

// Turns one step into its controls. Positions are worked out as controls are placed: each call to
// Place can move m_dernier and so change what HautSuivant returns next.
void TFrmExclusion::AjouteBloc(const TElementExclusion &bloc)
{
    QWidget *focus = nullptr;
    switch (bloc.Bloc) {
    case TBlocExclusion::Titre: {
        auto *espace = new QLabel(m_contenu);
        Place(espace, kExclusionGaucheTitre, HautSuivant(), 10, kExclusionHauteurEspace);
        // Place has just shown this spacer. Hidden, it still keeps its geometry, so the title is
        // placed below it and gets its gap from what precedes.
        espace->hide();
        auto *titre = new QLabel(bloc.Texte, m_contenu);
        titre->setObjectName(bloc.Nom);
        titre->setFont(PoliceExclusion(19, true));
        QPalette p = titre->palette();
        p.setColor(QPalette::WindowText, CouleurTitreExclusion());
        titre->setPalette(p);
        // The size hint is read after the font is set; taken earlier it would fit the smaller
        // default text and cut the title.
        Place(titre, kExclusionGaucheTitre, HautSuivant(), titre->sizeHint().width(),
              titre->sizeHint().height());
        auto *ligne = new QWidget(m_contenu);
        ligne->setAutoFillBackground(true);
        QPalette pl = ligne->palette();
        pl.setColor(QPalette::Window, CouleurTitreExclusion());
        ligne->setPalette(pl);
        Place(ligne, kExclusionGaucheTitre, HautSuivant(), kExclusionLargeurLigne, 1);
        break;
    }
    case TBlocExclusion::Texte: {
        auto *l = new QLabel(bloc.Texte, m_contenu);
        l->setObjectName(bloc.Nom);
        Place(l, kExclusionGauche, HautSuivant(), l->sizeHint().width(), l->sizeHint().height());
        break;
    }
    case TBlocExclusion::MemoAffiche:
    case TBlocExclusion::MemoSaisie: {
        auto *m = new QPlainTextEdit(m_contenu);
        m->setObjectName(bloc.Nom);
        m->setPlainText(bloc.Texte);
        const bool saisie = bloc.Bloc == TBlocExclusion::MemoSaisie;
        m->setReadOnly(!saisie);
        if (!saisie)
            m->setFrameShape(QFrame::NoFrame);
        Place(m, kExclusionGauche, HautSuivant(), kExclusionLargeurMemo,
              HauteurMemoExclusion(m->document()->blockCount()));
        // Connected after the text and height are set, so filling the memo does not trigger an
        // adjustment. A read-only memo keeps its first height.
        if (saisie)
            connect(m, &QPlainTextEdit::textChanged, this, [this, m] { AjusteMemo(m); });
        if (bloc.Focus)
            focus = m;
        break;
    }
    case TBlocExclusion::Case: {
        auto *c = new QCheckBox(bloc.Texte, m_contenu);
        c->setObjectName(bloc.Nom);
        // Takes the larger of the text width plus 20 pixels and the style's own hint, so the
        // caption is not cut if one of them falls short.
        const int largeur = qMax(c->fontMetrics().horizontalAdvance(bloc.Texte) + 20, c->sizeHint().width());
        Place(c, kExclusionGauche, HautSuivant(), largeur, c->sizeHint().height());
        if (bloc.LienDecret) {
            // The link target is only a marker to make the label clickable: the handler ignores
            // it, and OuvreDecret looks up the real address.
            auto *lien = new QLabel(QStringLiteral("<a href=\"decret\">Consulter le décret</a>"), m_contenu);
            lien->setObjectName(QStringLiteral("lblConsulterDecret"));
            lien->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
            connect(lien, &QLabel::linkActivated, this, [this] { OuvreDecret(); });
            // Not an anchor: the next block goes below the box, not below the link beside it. It
            // is still in m_controles, so it is removed and moved like the others.
            Place(lien, c->x() + c->width() + kExclusionEcart, c->y(), lien->sizeHint().width(), c->height(),
                  false);
        }
        const TSuiteExclusion suite = bloc.Suite;
        // Unticking hides nothing, and a box moves the procedure on once.
        connect(c, &QCheckBox::toggled, this, [this, c, suite](bool coche) {
            if (!coche || c->property("suiteAjoutee").toBool())
                return;
            c->setProperty("suiteAjoutee", true);
            AjouteBlocs(SuiteProcedureExclusion(suite));
        });
        break;
    }
    case TBlocExclusion::OuiNon: {
        // Read once for both buttons. Placing "Oui" makes it the anchor, so a second call would
        // put "Non" on the next row.
        const int haut = HautSuivant();
        auto *oui = new QRadioButton(QStringLiteral("Oui"), m_contenu);
        oui->setObjectName(bloc.Nom + QStringLiteral("Oui"));
        Place(oui, kExclusionGauche, haut, oui->sizeHint().width(), oui->sizeHint().height());
        auto *non = new QRadioButton(QStringLiteral("Non"), m_contenu);
        non->setObjectName(bloc.Nom + QStringLiteral("Non"));
        Place(non, oui->x() + oui->width() + kExclusionEcartNon, haut, non->sizeHint().width(),
              non->sizeHint().height());
        const TSuiteExclusion siOui = bloc.Suite;
        const TSuiteExclusion siNon = bloc.SuiteNon;
        // Both answers pass "Non" as the end of the row, since it was added after "Oui": cutting
        // after "Oui" would delete "Non" as well. toggled also fires for the button that loses its
        // mark, hence the test.
        connect(oui, &QRadioButton::toggled, this, [this, non, siOui](bool choisi) {
            if (choisi)
                Reponse(non, siOui);
        });
        connect(non, &QRadioButton::toggled, this, [this, non, siNon](bool choisi) {
            if (choisi)
                Reponse(non, siNon);
        });
        break;
    }
    case TBlocExclusion::Date:
    case TBlocExclusion::Periode: {
        // All parts share this top, while gauche moves right after each one. A period gives text,
        // start date, second text and end date on one row. Only the date fields become the anchor;
        // the labels, set 2 pixels lower, do not.
        const int haut = HautSuivant();
        int gauche = kExclusionGauche;
        auto etiquette = [&](const QString &texte) {
            if (texte.isEmpty())
                return;
            auto *l = new QLabel(texte, m_contenu);
            Place(l, gauche, haut + 2, l->sizeHint().width(), l->sizeHint().height(), false);
            gauche = l->x() + l->width() + kExclusionEcart;
        };
        auto date = [&](const QString &nom) {
            auto *d = new QDateEdit(Clock::Now().ToDate(), m_contenu);
            d->setObjectName(nom);
            d->setCalendarPopup(true);
            d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
            Place(d, gauche, haut, kExclusionLargeurDate, d->sizeHint().height());
            gauche = d->x() + d->width() + kExclusionEcart;
        };
        etiquette(bloc.Texte);
        if (bloc.Bloc == TBlocExclusion::Date) {
            date(bloc.Nom);
            etiquette(bloc.Texte2);
        } else {
            date(bloc.Nom + QStringLiteral("Debut"));
            etiquette(bloc.Texte2);
            date(bloc.Nom + QStringLiteral("Fin"));
        }
        break;
    }
    case TBlocExclusion::Espace: {
        auto *l = new QLabel(m_contenu);
        const int haut =
            m_dernier ? m_dernier->y() + m_dernier->height() + kExclusionEcartEspace : kExclusionHautPremier;
        // The spacer counts in the content's size but does not become the anchor, so the next
        // block is still placed from the control before it.
        Place(l, kExclusionGauche, haut, 10, kExclusionHauteurEspace, false);
        break;
    }
    }
    // The content is resized before scrolling, because the scroll area can only bring into view
    // what lies within its widget.
    AjusteContenu();
    MontreDernier();
    // Focus comes last, once the memo is placed and scrolled to, so the educator can type at once.
    if (focus)
        focus->setFocus();
}

void TFrmExclusion::Reponse(QWidget *ligne, TSuiteExclusion suite)
{
    // A changed answer replaces what the other answer had added.
    RetireApres(ligne);
    AjouteBlocs(SuiteProcedureExclusion(suite));
}

// Fits the memo to its number of paragraphs and shifts what lies below by the same amount. If it
// grows from 30 to 45 pixels at top 100, a control at 140 moves to 155; one whose top is 100 or
// less stays. Removing paragraphs gives a negative shift and moves them up.
void TFrmExclusion::AjusteMemo(QPlainTextEdit *memo)
{
    const int hauteur = HauteurMemoExclusion(memo->document()->blockCount());
    const int ecart = hauteur - memo->height();
    if (ecart == 0)
        return;
    const int bas = memo->y();
    memo->resize(memo->width(), hauteur);
    for (QWidget *w : std::as_const(m_controles))
        if (w != memo && w->y() > bas)
            w->move(w->x(), w->y() + ecart);
    AjusteContenu();
}

// The content spans the furthest right and bottom edges plus 10 pixels, and is never narrower than
// a title's line. An empty checklist leaves it 10 pixels high.
void TFrmExclusion::AjusteContenu()
{
    int droite = kExclusionGaucheTitre + kExclusionLargeurLigne;
    int bas = 0;
    for (QWidget *w : std::as_const(m_controles)) {
        droite = qMax(droite, w->x() + w->width());
        bas = qMax(bas, w->y() + w->height());
    }
    m_contenu->resize(droite + 10, bas + 10);
}

void TFrmExclusion::MontreDernier()
{
    if (m_dernier)
        ScrollBox1->ensureWidgetVisible(m_dernier, 0, 0);
    // Bringing a wide control into view may scroll sideways; the left edge, where each row begins,
    // is put back in sight.
    ScrollBox1->horizontalScrollBar()->setValue(0);
}

void TFrmExclusion::OuvreDecret()
{
    const QString adresse = AdresseDecretExclusion();
    const QUrl url(adresse, QUrl::StrictMode);
    // An address without a scheme, such as "decret.html", parses as a valid but relative URL. It
    // is refused too, as there is no page to resolve it against.
    if (adresse.isEmpty() || !url.isValid() || url.isRelative()) {
        ShowWarning(QStringLiteral("L'adresse de la page du décret n'est pas définie sur ce poste "
                                   "(réglage Deploiement/PageDecretMissions)."));
        return;
    }
    const bool ouvert = OuvreurDecret() ? OuvreurDecret()(url) : QDesktopServices::openUrl(url);
    if (!ouvert)
        ShowWarning(QStringLiteral("La page du décret n'a pas pu être ouverte : ") + adresse);
}

void TFrmExclusion::customEvent(QEvent *event)
{
    if (static_cast<int>(event->type()) != MSG_ANNEE_CHANGEE) {
        QWidget::customEvent(event);
        return;
    }
    // The previous year is already freed: forget it, release nothing.
    VideProcedure();
    m_eleve = nullptr;
    m_exclusion = nullptr;
    {
        // m_ecole still points to the old school here. Blocking the signals keeps the clearing
        // from reaching tvEnCoursChange, which would look up a pupil in it.
        const QSignalBlocker b1(tvEnCours);
        const QSignalBlocker b2(tvTerminer);
        tvEnCours->clear();
        tvTerminer->clear();
    }
    if (auto *main = qobject_cast<TFrmMain *>(window()))
        m_ecole = main->Ecole();
    m_exclusions.reset();
    if (m_ecole)
        m_exclusions = std::make_unique<TExclusions>(m_ecole->AnneeScolaire);
    // The tab is kept across the change of year, and only its list is loaded; the other one is
    // filled when its tab is chosen.
    ListeExclusions(pageExclusion->currentIndex() == 1);
}

void TFrmExclusion::closeEvent(QCloseEvent *event)
{
    VideProcedure();
    {
        // The trees are emptied before m_exclusions is reset, since their rows hold pointers into
        // it.
        const QSignalBlocker b1(tvEnCours);
        const QSignalBlocker b2(tvTerminer);
        tvEnCours->clear();
        tvTerminer->clear();
    }
    m_exclusions.reset();
    m_eleve = nullptr;
    m_exclusion = nullptr;
    if (m_ecole)
        m_ecole->ReleaseRegistresDiscipline();
    event->accept();
}

// Registers the button that opens the window. The module number is the position of "Discipline" in
// ModulesDroits, so the text must match the entry there.
void InstallExclusionCommand()
{
    TModuleCommand c;
    c.Module = int(ModulesDroits.indexOf(QStringLiteral("Discipline")));
    c.ObjectName = QStringLiteral("btnExclusion");
    c.Caption = QStringLiteral("Gestion des exclusions définitives");
    c.Action = [](TFrmMain &main) {
        if (!main.DockModuleForm([](QWidget *parent) { return new TFrmExclusion(parent); }, kTagExclusion))
            return;
        auto *form = qobject_cast<TFrmExclusion *>(main.DockedForm());
        if (!form)
            return;
        // The school is given before FormShow, which reads it to build the exclusions; the other
        // way round the lists would come up empty.
        form->SetEcole(main.Ecole());
        form->FormShow();
        form->show();
    };
    RegisterModuleCommand(std::move(c));
}
