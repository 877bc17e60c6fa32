/*
 * Draws one pupil's follow-up as a stack of year panels, the current year on top and up to two
 * earlier years below, beside an identity card. SetEcole keeps the current year and builds the
 * earlier ones, a selection message supplies the pupil, and Rebuild then discards the old panels
 * and lays out new ones. Each panel stacks bands of five columns found by tag, and texts are added
 * to a column's scroll box as labels. SetEcole has to come before the first selection, because
 * Rebuild uses m_ecole as soon as there is a pupil.
 */
#include "pedagogy/ui/Frm_SuiviScolaireQVA1AllAnnee.h"

#include "core/GlobalRecords.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "model/evaluation/TypesDecision.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "pedagogy/ui/CommandesVueEleve.h"
#include "pedagogy/ui/IdentiteSuivi.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// Band heights in pixels. TPanneauAnnee adds them up for its fixed height, so a band's height is
// changed here and not in the panel.
constexpr int kHauteurEnteteAnnee = 34;
constexpr int kHauteurTitresAnnee = 34;
constexpr int kHauteurInfosAnnee = 110;
constexpr int kHauteurAbsencesAnnee = 85;
constexpr int kEcartAnnees = 40;

// Qt does not paint a plain child widget's palette background by itself, so autoFillBackground has
// to go with the Window colour.
void FondBlancAnnee(QWidget *w, const QColor &couleur = Qt::white)
{
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, couleur);
    w->setPalette(p);
}

// Plain text is forced because QLabel otherwise guesses the format, and a text holding something
// like a tag would be rendered as markup.
QLabel *LabelAnnee(QWidget *parent, const QString &texte)
{
    auto *l = new QLabel(texte, parent);
    l->setTextFormat(Qt::PlainText);
    return l;
}

// The lines of a column's scroll box, placed one under the other and
// widened with the column.
class TLignesColonneAnnee : public QWidget
{
public:
    explicit TLignesColonneAnnee(QWidget *parent) : QWidget(parent) { FondBlancAnnee(this); }

    // The labels are children of the lines widget, which deletes them; the list only keeps their
    // order for Place and for reading back.
    struct Ligne
    {
        QLabel *puce = nullptr; // null for a plain text
        QLabel *texte = nullptr;
    };
    QList<Ligne> lignes;

    // A child added to a widget that is already visible stays hidden until shown, hence the
    // explicit show calls. The whole column is placed again after each addition.
    void Ajoute(QLabel *puce, QLabel *texte)
    {
        lignes.append(Ligne{puce, texte});
        if (puce)
            puce->show();
        texte->show();
        Place();
    }

    // Stacks the lines from y = 10 with 10 pixels after each. In a column 200 wide, a bulleted
    // text starts at x = 30 and is 150 wide, a plain one starts at 15 and is 170 wide. If the
    // first text is 14 high, the second starts at 34.
    void Place()
    {
        const int largeur = width();
        int haut = 10;
        for (const Ligne &l : lignes) {
            const int gauche = l.puce ? 30 : 15;
            const int w = std::max(20, l.puce ? largeur - 50 : largeur - 30);
            l.texte->setFixedWidth(w);
            // heightForWidth gives the wrapped height, but is not positive for a label that cannot
            // wrap; the size hint then serves instead.
            const int h =
                l.texte->heightForWidth(w) > 0 ? l.texte->heightForWidth(w) : l.texte->sizeHint().height();
            l.texte->setGeometry(gauche, haut, w, h);
            if (l.puce)
                l.puce->setGeometry(15, haut, 12, l.puce->sizeHint().height());
            haut += h + 10;
        }
        const int hauteur = std::max(haut, 1);
        // Place also runs from resizeEvent, and a new minimum height can make the scroll area
        // resize this widget again. Setting it only on a change lets that cycle end.
        if (minimumHeight() != hauteur)
            setMinimumHeight(hauteur);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        Place();
    }
};

// Finds the box by the object name its constructor sets. The static_cast relies on
// TPanneauBandeauInfo putting a TLignesColonneAnnee in every such box; a title column has no box
// and gives null.
TLignesColonneAnnee *LignesDe(QWidget *colonne)
{
    if (!colonne)
        return nullptr;
    auto *scroll = colonne->findChild<TScrollBoxMouseAnnee *>(QStringLiteral("ScrollBox"));
    return scroll ? static_cast<TLignesColonneAnnee *>(scroll->widget()) : nullptr;
}

} // namespace

TScrollBoxMouseAnnee::TScrollBoxMouseAnnee(QScrollArea *principal, QWidget *parent)
    : QScrollArea(parent), m_principal(principal)
{
    setObjectName(QStringLiteral("ScrollBox"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void TScrollBoxMouseAnnee::enterEvent(QEnterEvent *event)
{
    setFocus();
    QScrollArea::enterEvent(event);
}

void TScrollBoxMouseAnnee::wheelEvent(QWheelEvent *event)
{
    // The whole view scrolls, never the column under the mouse.
    if (m_principal) {
        QScrollBar *barre = m_principal->verticalScrollBar();
        barre->setValue(barre->value() + (event->angleDelta().y() > 0 ? -PasMolette : PasMolette));
    }
    // Accepting the event keeps it from going up to the main scroll area, which would scroll a
    // second time.
    event->accept();
}

// The band has no size of its own yet, so the first column widths come from the parent: a parent
// 500 wide gives five columns of 100. ResizeColumns later corrects them to the real width.
TPanneauBandeau::TPanneauBandeau(QWidget *parent, int hauteur) : QWidget(parent)
{
    FondBlancAnnee(this);
    setFixedHeight(hauteur);
    const int largeur = parent ? parent->width() : 500;
    for (int i = 0; i < 5; ++i) {
        auto *colonne = new QFrame(this);
        colonne->setProperty("Tag", i + 1);
        FondBlancAnnee(colonne);
        colonne->setGeometry(i * int(largeur * 0.2), 0, int(largeur * 0.2), hauteur);
        auto *ligne = new QWidget(colonne);
        ligne->setObjectName(QStringLiteral("Separateur"));
        FondBlancAnnee(ligne, QColor(192, 192, 192));
        ligne->setGeometry(colonne->width() - 1, 0, 1, hauteur);
        m_colonnes[i] = colonne;
    }
}

QWidget *TPanneauBandeau::Colonne(int tag) const
{
    for (QWidget *c : m_colonnes)
        if (c && c->property("Tag").toInt() == tag)
            return c;
    return nullptr;
}

// A column narrowed to one pixel or less counts as collapsed: it is left alone and the others
// share its room. The division drops the remainder, so a width of 1002 over five columns gives 200
// each and leaves 2 pixels free on the right.
void TPanneauBandeau::ResizeColumns()
{
    int n = 0;
    for (QWidget *c : m_colonnes)
        if (c && c->width() > 1)
            ++n;
    if (n == 0)
        return;
    const int part = width() / n;
    int gauche = 0;
    for (QWidget *c : m_colonnes) {
        if (!c || c->width() <= 1)
            continue;
        c->setGeometry(gauche, 0, part, height());
        if (auto *ligne = c->findChild<QWidget *>(QStringLiteral("Separateur"), Qt::FindDirectChildrenOnly))
            ligne->setGeometry(part - 1, 0, 1, height());
        // The top 8 pixels stay free for the coloured strip, and the last pixel on the right for
        // the separator.
        if (auto *scroll = c->findChild<TScrollBoxMouseAnnee *>(QStringLiteral("ScrollBox")))
            scroll->setGeometry(0, 8, part - 1, height() - 8);
        // Only direct children are searched, so this matches the title label of a title column and
        // never a text line inside a scroll box.
        if (auto *titre = c->findChild<QLabel *>(QString(), Qt::FindDirectChildrenOnly))
            titre->setGeometry(2, 0, part - 4, height());
        gauche += part;
    }
}

TPanneauBandeauPeriode::TPanneauBandeauPeriode(QWidget *parent) : TPanneauBandeau(parent, kHauteurTitresAnnee)
{
    // The order fixes the meaning of the tags for the bands below: 1 to 3 are the periods, 4 is
    // June and 5 is September. AjouteAnnee writes to these same numbers.
    static const char *const titres[] = {"1re période", "2e période", "3e période", "Délibération juin",
                                         "Délibération septembre"};
    for (int i = 0; i < 5; ++i) {
        QLabel *l = LabelAnnee(m_colonnes[i], QString::fromUtf8(titres[i]));
        l->setAlignment(Qt::AlignCenter);
        l->setWordWrap(true);
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        l->setGeometry(2, 0, m_colonnes[i]->width() - 4, height());
    }
}

TPanneauBandeauInfo::TPanneauBandeauInfo(QWidget *parent, int hauteur, const QColor &bande,
                                         QScrollArea *principal)
    : TPanneauBandeau(parent, hauteur)
{
    for (QWidget *colonne : m_colonnes) {
        auto *bandeau = new QWidget(colonne);
        FondBlancAnnee(bandeau, bande);
        bandeau->setObjectName(QStringLiteral("Bande"));
        bandeau->setGeometry(0, 0, colonne->width(), 8);
        auto *scroll = new TScrollBoxMouseAnnee(principal, colonne);
        // The scroll area takes ownership of the lines widget. As it is resizable, the widget
        // follows the viewport's width, and its resizeEvent wraps the texts again.
        scroll->setWidget(new TLignesColonneAnnee(scroll));
        scroll->setGeometry(0, 8, colonne->width() - 1, hauteur - 8);
    }
}

// The bullet and its text form one line entry, so Textes and CouleurTexte see only the text and
// count one index per call.
void TPanneauBandeauInfo::AddBullet(int tag, const QString &texte)
{
    TLignesColonneAnnee *lignes = LignesDe(Colonne(tag));
    if (!lignes)
        return;
    QLabel *puce = LabelAnnee(lignes, QStringLiteral("•"));
    QPalette gris = puce->palette();
    gris.setColor(QPalette::WindowText, Qt::gray);
    puce->setPalette(gris);
    QLabel *l = LabelAnnee(lignes, texte);
    l->setWordWrap(true);
    QFont f = l->font();
    f.setPointSize(8);
    l->setFont(f);
    QPalette noir = l->palette();
    noir.setColor(QPalette::WindowText, Qt::black);
    l->setPalette(noir);
    lignes->Ajoute(puce, l);
}

// Adds a line without a bullet, which Place therefore starts further left. The colour goes into
// the label's palette, where CouleurTexte reads it back.
void TPanneauBandeauInfo::AddText(int tag, const QString &texte, const QColor &couleur)
{
    TLignesColonneAnnee *lignes = LignesDe(Colonne(tag));
    if (!lignes)
        return;
    QLabel *l = LabelAnnee(lignes, texte);
    l->setWordWrap(true);
    QFont f = l->font();
    f.setPointSize(8);
    l->setFont(f);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, couleur);
    l->setPalette(p);
    lignes->Ajoute(nullptr, l);
}

QStringList TPanneauBandeauInfo::Textes(int tag) const
{
    QStringList textes;
    if (TLignesColonneAnnee *lignes = LignesDe(Colonne(tag)))
        for (const auto &l : lignes->lignes)
            textes << l.texte->text();
    return textes;
}

// A missing column or an index out of range gives an invalid QColor rather than an error.
QColor TPanneauBandeauInfo::CouleurTexte(int tag, int index) const
{
    TLignesColonneAnnee *lignes = LignesDe(Colonne(tag));
    if (!lignes || index < 0 || index >= lignes->lignes.size())
        return {};
    return lignes->lignes.at(index).texte->palette().color(QPalette::WindowText);
}

// Builds the bands from top to bottom in a fixed size: 34 + 34 + 110 = 178 pixels high, or 263
// with the absence band of 85. Absences stays null without that band, so callers test it before
// use.
TPanneauAnnee::TPanneauAnnee(QWidget *parent, int largeur, const QString &titre, bool absences,
                             QScrollArea *principal)
    : QFrame(parent)
{
    FondBlancAnnee(this);
    setFrameShape(QFrame::NoFrame);
    // The width must be set before the bands are created, since their constructors read it from
    // the parent to size the columns.
    resize(largeur, 0);
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    auto *entete = new QWidget(this);
    FondBlancAnnee(entete, QColor(193, 206, 255));
    entete->setFixedHeight(kHauteurEnteteAnnee);
    Titre = LabelAnnee(entete, titre);
    QFont f = Titre->font();
    f.setBold(true);
    Titre->setFont(f);
    Titre->move(5, 10);
    Titre->adjustSize();
    colonne->addWidget(entete);
    Periodes = new TPanneauBandeauPeriode(this);
    colonne->addWidget(Periodes);
    Infos = new TPanneauBandeauInfo(this, kHauteurInfosAnnee, QColor(213, 203, 237), principal);
    colonne->addWidget(Infos);
    int hauteur = kHauteurEnteteAnnee + kHauteurTitresAnnee + kHauteurInfosAnnee;
    if (absences) {
        Absences = new TPanneauBandeauInfo(this, kHauteurAbsencesAnnee, QColor(230, 229, 255), principal);
        colonne->addWidget(Absences);
        hauteur += kHauteurAbsencesAnnee;
    }
    setFixedSize(largeur, hauteur);
}

// The layout is activated at once because the bands divide their current width; otherwise they
// could still have the width from before the layout ran.
void TPanneauAnnee::ResizeColumns()
{
    layout()->activate();
    Periodes->ResizeColumns();
    Infos->ResizeColumns();
    if (Absences)
        Absences->ResizeColumns();
}

TFrmSuiviScolaireQVA1AllAnnee::TFrmSuiviScolaireQVA1AllAnnee(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmSuiviScolaireQVA1AllAnnee"));
    // Docked: a plain child of the host panel, not a window of its own
    // (reparenting to the same panel keeps the dialog flags).
    if (parent)
        setWindowFlags(Qt::Widget);
    setWindowTitle(QStringLiteral("Suivi scolaire"));
    auto *racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);
    auto *barre = new QWidget(this);
    barre->setFixedHeight(41);
    auto *barreLayout = new QHBoxLayout(barre);
    barreLayout->setContentsMargins(9, 4, 9, 4);
    btnAbsence = new QToolButton(barre);
    btnAbsence->setObjectName(QStringLiteral("btnAbsence"));
    btnAbsence->setText(QStringLiteral("Absences"));
    btnAbsence->setToolTip(QStringLiteral("Absences"));
    btnAbsence->setCheckable(true);
    btnAbsence->setChecked(true);
    barreLayout->addWidget(btnAbsence);
    barreLayout->addStretch(1);
    racine->addWidget(barre);

    auto *corps = new QHBoxLayout;
    corps->setContentsMargins(0, 0, 0, 0);
    corps->setSpacing(0);
    Panel4 = new QWidget(this);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    auto *p4 = new QVBoxLayout(Panel4);
    p4->setContentsMargins(0, 0, 0, 0);
    scrollmain = new QScrollArea(Panel4);
    scrollmain->setObjectName(QStringLiteral("scrollmain"));
    scrollmain->setFrameShape(QFrame::NoFrame);
    scrollmain->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    p4->addWidget(scrollmain);
    corps->addWidget(Panel4, 1);
    PanRight = new TPanneauIdentiteSuivi(this, true);
    corps->addWidget(PanRight);
    racine->addLayout(corps, 1);

    // The absence band is chosen when a panel is created, so toggling the button rebuilds all the
    // panels instead of hiding a band.
    connect(btnAbsence, &QToolButton::clicked, this, [this] { Rebuild(); });
}

TFrmSuiviScolaireQVA1AllAnnee::~TFrmSuiviScolaireQVA1AllAnnee()
{
    // The panels hold no pupil; the earlier years go after them.
    delete scrollmain->takeWidget();
}

// Drops the pupil and the panels along with the old years, so nothing on screen outlives the year
// it came from. The given year is only borrowed and must outlive its use here; the two earlier
// ones are owned.
void TFrmSuiviScolaireQVA1AllAnnee::SetEcole(TEcole *ecole)
{
    m_ecole = ecole;
    m_eleve = nullptr;
    m_annees = {};
    delete scrollmain->takeWidget();
    m_contenu = nullptr;
    m_precedente.reset();
    m_avantPrecedente.reset();
    if (!ecole)
        return;
    // Same level and site filters as the current year, with the school year moved back: from 2024,
    // offsets 1 and 2 give 2023 and 2022.
    const auto anneeAvant = [ecole](int ecart) {
        return std::make_unique<TEcole>(ecole->NiveauFiltre, ecole->AnneeScolaire - ecart,
                                        ecole->CodeImplantationFiltre, false, TDateTime(),
                                        ecole->ListeImplantations, true);
    };
    try {
        m_precedente = anneeAvant(1);
        m_avantPrecedente = anneeAvant(2);
    } catch (const Exception &e) {
        // The current year is still shown.
        m_precedente.reset();
        // Both are dropped even if only the second failed, so the earlier years are present
        // together or not at all.
        m_avantPrecedente.reset();
        ShowError(QStringLiteral("Les années scolaires précédentes n'ont pas pu être lues : ") + e.Message());
    }
}

// Creates the panel at height haut and fills it from the pupil's record of that year. An exception
// is shown to the user, but the panel is still returned with the lines added so far, so Rebuild
// can count on a result that is not null.
TPanneauAnnee *TFrmSuiviScolaireQVA1AllAnnee::AjouteAnnee(TEcole *ecole, TEleve *eleve, int haut,
                                                          bool anneeCourante)
{
    const QString classe = eleve->Classe ? eleve->Classe->GetLibelle() : eleve->CLASSE_CODE;
    // With a viewport 1000 wide the panel gets 940, and at x = 20 that leaves 40 on the right.
    // Below 360 the width stays at 300.
    auto *panneau = new TPanneauAnnee(m_contenu, std::max(300, scrollmain->viewport()->width() - 60),
                                      ecole->GetLibelleAnneeScolaire() + QStringLiteral("  -  ") + classe,
                                      btnAbsence->isChecked(), scrollmain);
    panneau->move(20, haut);
    try {
        const int dernierePeriode = anneeCourante ? 1 : 3;
        for (int p = 1; p <= dernierePeriode; ++p)
            for (const QString &action : eleve->GetActionsPeriode(p))
                panneau->Infos->AddBullet(p, action);
        eleve->ReleaseConseilsClasse();
        if (panneau->Absences)
            for (int p = 1; p <= dernierePeriode; ++p)
                for (const QString &ligne : eleve->GetAbsencesPeriode(p))
                    panneau->Absences->AddText(p, ligne, Qt::black);
        if (!anneeCourante) {
            QStringList ajournees;
            // A result of 0 means there is no decision to show. The subjects filled in by the call
            // are listed only under a June decision.
            const int juin = eleve->GetResultatJuin(&ajournees);
            if (juin != 0) {
                panneau->Infos->AddText(4, LibelleDecision(juin), CouleurDecisionQt(juin));
                for (const QString &matiere : ajournees)
                    panneau->Infos->AddBullet(4, matiere);
            }
            const int septembre = eleve->GetResultatSeptembre();
            if (septembre != 0)
                panneau->Infos->AddText(5, LibelleDecision(septembre), CouleurDecisionQt(septembre));
        }
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
    // Placed after the try block so that the release also happens when reading failed. The labels
    // hold their own copies of the texts.
    eleve->ReleaseAbsences();
    if (!anneeCourante)
        eleve->ReleaseBulletins();
    panneau->show();
    return panneau;
}

// Starts from nothing each time: the old content is deleted, the identity card refreshed, then the
// panels are placed from top to bottom. Without a pupil, Panel4 stays hidden and the card is
// emptied.
void TFrmSuiviScolaireQVA1AllAnnee::Rebuild()
{
    Panel4->hide();
    // takeWidget hands ownership back to the caller, so the content must be deleted here; it
    // returns null when there is none, which delete accepts. m_annees pointed into it and is
    // cleared next.
    delete scrollmain->takeWidget();
    m_annees = {};
    m_contenu = nullptr;
    if (!m_eleve) {
        PanRight->ShowPupilInfo(nullptr);
        return;
    }
    ++m_reconstructions;
    // Has no parent until setWidget at the end passes it to the scroll area.
    m_contenu = new QWidget;
    FondBlancAnnee(m_contenu);
    try {
        PanRight->ShowPupilInfo(m_eleve);
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
    m_eleve->ReleaseInfosApprentissage();

    // Shown again before the viewport's width is read for the content and the panels.
    Panel4->show();
    m_contenu->resize(scrollmain->viewport()->width(), 20);
    m_annees[0] = AjouteAnnee(m_ecole, m_eleve, 20, true);
    const std::array<TEcole *, 2> passees{m_precedente.get(), m_avantPrecedente.get()};
    for (int i = 0; i < 2; ++i) {
        // The pupil has a separate record in each year, matched by ELEVE_ID. Stopping at the first
        // gap also guarantees that m_annees[i] is set when the next panel is placed under it.
        TEleve *ancien = passees[i] ? passees[i]->GetEleveById(m_eleve->ELEVE_ID) : nullptr;
        if (!ancien)
            break; // two years before only after the previous one
        // QRect's bottom is the last row inside, hence the + 1. With absences, the first panel
        // covers 20 to 282, so the second starts at 323 and the third at 626.
        m_annees[i + 1] =
            AjouteAnnee(passees[i], ancien, m_annees[i]->geometry().bottom() + 1 + kEcartAnnees, false);
    }
    int bas = 0;
    for (TPanneauAnnee *a : m_annees)
        if (a) {
            a->ResizeColumns();
            bas = std::max(bas, a->geometry().bottom() + 1);
        }
    // The main scroll area does not resize its widget, so the content needs its full size here.
    // Three panels with absences end at 889, which makes it 909 high with the margin.
    m_contenu->setMinimumSize(scrollmain->viewport()->width(), bas + 20);
    m_contenu->resize(scrollmain->viewport()->width(), bas + 20);
    scrollmain->setWidget(m_contenu);
}

// Every show redraws the view, after the base class has handled the event.
void TFrmSuiviScolaireQVA1AllAnnee::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    Rebuild();
}

// Frees the panels and the earlier years but keeps m_ecole and m_eleve. SetEcole must run again
// before a later show can include the earlier years.
void TFrmSuiviScolaireQVA1AllAnnee::closeEvent(QCloseEvent *event)
{
    m_annees = {};
    delete scrollmain->takeWidget();
    m_contenu = nullptr;
    m_precedente.reset();
    m_avantPrecedente.reset();
    QDialog::closeEvent(event);
}

// Handles the application's window messages, which arrive as Qt custom events; other events go to
// the base class.
void TFrmSuiviScolaireQVA1AllAnnee::customEvent(QEvent *event)
{
    auto *m = dynamic_cast<TWindowMessage *>(event);
    if (!m) {
        QDialog::customEvent(event);
        return;
    }
    switch (static_cast<int>(event->type())) {
    case MSG_ELEVE_SELECTIONNE: {
        TEleve *eleve = m->WParamAs<TEleve>();
        // Selecting the pupil already shown does not trigger a rebuild.
        if (eleve == m_eleve)
            break;
        m_eleve = eleve;
        if (m_eleve)
            Rebuild();
        break;
    }
    case MSG_ANNEE_CHANGEE:
        // The pupil belonged to the year left; the earlier years follow.
        if (TFrmMain *main = TFrmMain::Instance())
            SetEcole(main->Ecole());
        // SetEcole has just cleared the pupil, so this normally empties the card and hides the
        // panels until the next selection.
        Rebuild();
        break;
    default:
        QDialog::customEvent(event);
        break;
    }
}

// The condition is passed as a function, so OLDBULPROF is read when that function is called and
// not at registration.
void RegisterSuiviScolaireAllAnneeCommands()
{
    RegisterCommandesVueEleve(CommandesVueEleve<TFrmSuiviScolaireQVA1AllAnnee>(
        QStringLiteral("PNGButton29"), QStringLiteral("btnProfesseurSuiviScolaireQVA1AllAnnee"),
        QStringLiteral("Suivi dans l'année"), QStringLiteral("FrmSuiviScolaireQVA1AllAnnee"),
        [](const TFrmMain &) { return GlobalParams.OLDBULPROF == 1; }));
}
