/*
 * Builds pages of the pre-enrolment wizard, from exit permissions and transport through health,
 * image rights, notes, previous school and student card to canteen and printed documents. On the
 * pages that hold pupil data, Charge fills the widgets from a TDonneesInscription and Stocke
 * copies them back. The canteen and document pages hand their ticks to a
 * TChoixDocumentsPreInscription through AjouteChoix instead. Lists kept in the database are read
 * when first needed and then stay with the page. Where a page has them, Montre brings it up to
 * date as it is shown and PeutQuitter checks the entries before going forward.
 */
#include "students/ui/PreInscription_Pages.h"

#include "core/TBaseClasse.h"
#include "core/base/DateParsing.h"
#include "core/base/Messages.h"
#include "core/ui/InputControls.h"
#include "core/ui/LargeurColonne.h"
#include "students/EtatPreInscription.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <initializer_list>
#include <utility>

namespace {

// Radio buttons of one parent are exclusive: unchecking needs the rule off.
void DecochePagesPreInscription(std::initializer_list<QRadioButton *> boutons)
{
    // The rule goes back on button by button, so the group is exclusive again once the loop ends.
    // setChecked emits toggled but not clicked, so the click slots of the pages do not run while a
    // group is being cleared.
    for (QRadioButton *b : boutons) {
        b->setAutoExclusive(false);
        b->setChecked(false);
        b->setAutoExclusive(true);
    }
}

// The parent matters beyond layout: auto-exclusive buttons exclude the others under the same
// parent, so it decides which group the button joins.
QRadioButton *RadioPagesPreInscription(QWidget *parent, const char *nom, const QString &texte)
{
    auto *b = new QRadioButton(texte, parent);
    b->setObjectName(QLatin1String(nom));
    return b;
}

// Puts a label in column 0 and the edit in column 1 of the same row. The row counter is a
// reference and moves on by one, so on return it names the next free row, not the row just filled.
QLineEdit *EditPagesPreInscription(QWidget *parent, QGridLayout *grille, int &ligne, const char *nom,
                                   const QString &texte)
{
    grille->addWidget(new QLabel(texte, parent), ligne, 0);
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(nom));
    grille->addWidget(e, ligne++, 1);
    return e;
}

// Same row convention as the edit helper: the caller's counter is advanced. The label wraps
// because some questions are long sentences that would otherwise widen the page.
TOuiNonPreInscription *OuiNonPagesPreInscription(QWidget *parent, QGridLayout *grille, int &ligne,
                                                 const char *nom, const QString &texte)
{
    auto *l = new QLabel(texte, parent);
    l->setWordWrap(true);
    grille->addWidget(l, ligne, 0);
    auto *r = new TOuiNonPreInscription(QLatin1String(nom), parent);
    grille->addWidget(r, ligne++, 1);
    return r;
}

// A date whose value is 0 counts as no date and gives an empty text. The 5th of March 2010 gives
// "05/03/2010", the format that the date error message asks for.
QString TexteDatePagesPreInscription(TDateTime date)
{
    return date.Value() == 0 ? QString() : date.ToDate().toString(QStringLiteral("dd/MM/yyyy"));
}

// Adds the expected format to a message, so both vaccine dates are refused with the same hint.
QString MessageDatePagesPreInscription(const QString &debut)
{
    return debut + QStringLiteral(" Veuillez utiliser le format suivant : JJ/MM/AAAA");
}

// A framed label standing for a printable document. It starts disabled, hence greyed, to match a
// checkbox that starts unticked; the page enables it when its box is ticked.
QLabel *ImageDocumentPagesPreInscription(QWidget *parent, const char *nom, const QString &texte)
{
    auto *l = new QLabel(texte, parent);
    l->setObjectName(QLatin1String(nom));
    l->setFrameShape(QFrame::Box);
    l->setAlignment(Qt::AlignCenter);
    l->setMinimumSize(120, 160);
    l->setWordWrap(true);
    l->setEnabled(false);
    return l;
}

// Indexed by the way code kept in the day cells: 0 nothing chosen, 1 on foot, 2 by car, 3 by
// coach. The order must follow the codes that grdTransportSelectCell writes.
const char *const kWayTextPagesPreInscription[] = {"", "Pied", "Voiture", "Car"};

// One preview hook shared by every card page. As a static local it is built on the first call, so
// it can be set before a page exists and does not depend on the start-up order of other globals.
TPagePreInscriptionCarte::TApercuCarte &ApercuCartePagesPreInscription()
{
    static TPagePreInscriptionCarte::TApercuCarte apercu;
    return apercu;
}

} // namespace

// ---------------------------------------------------------------- Oui / Non

TOuiNonPreInscription::TOuiNonPreInscription(const QString &nom, QWidget *parent) : QWidget(parent)
{
    // The two buttons take their names from the widget's: "rgTetanos" gives "rgTetanosOui" and
    // "rgTetanosNon". Being children of this widget, they form a group of their own, so several
    // questions can sit on one page without unchecking each other.
    setObjectName(nom);
    auto *ligne = new QHBoxLayout(this);
    ligne->setContentsMargins(0, 0, 0, 0);
    rbOui = new QRadioButton(QStringLiteral("Oui"), this);
    rbOui->setObjectName(nom + QStringLiteral("Oui"));
    rbNon = new QRadioButton(QStringLiteral("Non"), this);
    rbNon->setObjectName(nom + QStringLiteral("Non"));
    ligne->addWidget(rbOui);
    ligne->addWidget(rbNon);
    ligne->addStretch();
}

// Answers 1 for Oui, 2 for Non and 0 when neither is checked. An unanswered question is thus
// distinct from a No.
int TOuiNonPreInscription::Valeur() const
{
    return rbOui->isChecked() ? 1 : rbNon->isChecked() ? 2 : 0;
}

// Both buttons are cleared first, since 0 must leave the question unanswered and an exclusive
// group cannot be emptied by setChecked(false) alone. A value other than 1 or 2 has the same
// effect as 0.
void TOuiNonPreInscription::SetValeur(int valeur)
{
    DecochePagesPreInscription({rbOui, rbNon});
    if (valeur == 1)
        rbOui->setChecked(true);
    else if (valeur == 2)
        rbNon->setChecked(true);
}

// ---------------------------------------------------------- exit permissions

TPagePreInscriptionSorties::TPagePreInscriptionSorties(TEtatPreInscription &etat, QWidget *parent)
    : TPagePreInscription(etat, parent)
{
    setObjectName(QStringLiteral("wmInfoSortie"));
    auto *colonne = new QVBoxLayout(this);
    rbAutorise =
        RadioPagesPreInscription(this, "rbAutorise", QStringLiteral("L'élève est autorisé à sortir"));
    rbNonAutorise = RadioPagesPreInscription(this, "rbNonAutorise",
                                             QStringLiteral("L'élève n'est pas autorisé à sortir"));
    rbExecption = RadioPagesPreInscription(
        this, "rbExecption", QStringLiteral("L'élève possède des autorisations de sortie particulières"));
    lstSortie = new QTreeWidget(this);
    lstSortie->setObjectName(QStringLiteral("lstSortie"));
    lstSortie->setColumnCount(2);
    lstSortie->setHeaderLabels({QStringLiteral("Liste des autorisations de sortie"), QString()});
    lstSortie->setRootIsDecorated(false);
    lstSortie->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The list has a meaning only with rbExecption, so it stays hidden until that button is chosen
    // or loaded.
    lstSortie->setVisible(false);
    for (QWidget *w : std::initializer_list<QWidget *>{rbAutorise, rbNonAutorise, rbExecption, lstSortie})
        colonne->addWidget(w);
    colonne->addStretch();
    // Connected to clicked, which setChecked does not emit: Charge can check a button without
    // starting these slots, and handles the list itself.
    connect(rbAutorise, &QRadioButton::clicked, this, &TPagePreInscriptionSorties::rbAutoriseClick);
    connect(rbNonAutorise, &QRadioButton::clicked, this, &TPagePreInscriptionSorties::rbNonAutoriseClick);
    connect(rbExecption, &QRadioButton::clicked, this, &TPagePreInscriptionSorties::rbExecptionClick);
}

// Reads the exit types once for the life of the page. Later calls return at once, which also keeps
// the ticks already set; a type added to the table meanwhile does not appear on this page.
void TPagePreInscriptionSorties::RemplitListe()
{
    if (m_listeRemplie)
        return;
    m_listeRemplie = true;
    lstSortie->clear();
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(
        QStringLiteral("SELECT TYPE_SORTIE_ID, LIBELLE, CODE_SORTIE FROM TYPE_SORTIE ORDER BY LIBELLE"));
    q.Open();
    for (; !q.Eof(); q.Next()) {
        auto *item =
            new QTreeWidgetItem(lstSortie, {q.FieldByName(QStringLiteral("LIBELLE")).AsString(),
                                            q.FieldByName(QStringLiteral("CODE_SORTIE")).AsString()});
        // The id travels with the item under UserRole, while column 1 holds the code that Charge
        // and Stocke match on.
        item->setData(0, Qt::UserRole, q.FieldByName(QStringLiteral("TYPE_SORTIE_ID")).AsInteger());
        // Without ItemIsSelectable a row can be ticked but not highlighted.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        // An item shows a checkbox only once it has a check state, so the unticked state has to be
        // set explicitly.
        item->setCheckState(0, Qt::Unchecked);
    }
}

// Ticks in the hidden list are left as they are; Stocke ignores them because the type is then not
// 2.
void TPagePreInscriptionSorties::rbAutoriseClick()
{
    lstSortie->setVisible(false);
}

void TPagePreInscriptionSorties::rbNonAutoriseClick()
{
    lstSortie->setVisible(false);
}

// Unlike Charge, a click starts from an empty choice: the ticks are removed before the list is
// shown. The list is filled first so that there are rows to reset, even if the page was shown
// without a pupil's name.
void TPagePreInscriptionSorties::rbExecptionClick()
{
    RemplitListe();
    for (int i = 0; i < lstSortie->topLevelItemCount(); ++i)
        lstSortie->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
    lstSortie->setVisible(true);
}

// Brings the list's visibility back in line with rbExecption without touching the ticks. Montre
// relies on it each time the page is shown.
void TPagePreInscriptionSorties::rbAutoriseExit()
{
    lstSortie->setVisible(rbExecption->isChecked());
}

// The rows stay loaded and only lose their ticks, so the next pupil needs no new query.
void TPagePreInscriptionSorties::Efface()
{
    DecochePagesPreInscription({rbAutorise, rbNonAutorise, rbExecption});
    for (int i = 0; i < lstSortie->topLevelItemCount(); ++i)
        lstSortie->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
    lstSortie->setVisible(false);
}

// Type is 1 for allowed, 0 for not allowed and 2 for particular permissions. Another value, such
// as the -1 that Stocke writes for no answer, leaves the three buttons unchecked after Efface.
void TPagePreInscriptionSorties::Charge(const TDonneesInscription &donnees)
{
    Efface();
    const TSortiesInscription &s = donnees.Sorties;
    if (s.Type == 1)
        rbAutorise->setChecked(true);
    else if (s.Type == 0)
        rbNonAutorise->setChecked(true);
    else if (s.Type == 2) {
        rbExecption->setChecked(true);
        // The rows must exist before they can be ticked, and loading may come before the page was
        // ever shown.
        RemplitListe();
        for (int i = 0; i < lstSortie->topLevelItemCount(); ++i) {
            QTreeWidgetItem *item = lstSortie->topLevelItem(i);
            // Matched by the code in column 1, not by id or label. A stored code with no row in
            // the list ticks nothing, and so is not written back by Stocke.
            item->setCheckState(0, s.CodesSortie.contains(item->text(1)) ? Qt::Checked : Qt::Unchecked);
        }
        lstSortie->setVisible(true);
    }
}

// The codes are cleared before being collected again, so a pupil moved from particular permissions
// to a plain yes or no keeps none of the old ones. With no button checked the type becomes -1.
void TPagePreInscriptionSorties::Stocke(TDonneesInscription &donnees) const
{
    TSortiesInscription &s = donnees.Sorties;
    s.Type = rbAutorise->isChecked() ? 1 : rbNonAutorise->isChecked() ? 0 : rbExecption->isChecked() ? 2 : -1;
    s.CodesSortie.clear();
    if (s.Type == 2)
        for (int i = 0; i < lstSortie->topLevelItemCount(); ++i)
            if (lstSortie->topLevelItem(i)->checkState(0) == Qt::Checked)
                s.CodesSortie << lstSortie->topLevelItem(i)->text(1);
}

// An answer is required only on the way forward and only once the pupil has a name. NomEleve is
// tested before the call because the callback may not be set; a name made of spaces counts as
// empty.
bool TPagePreInscriptionSorties::PeutQuitter(bool enAvant)
{
    const bool avecNom = m_etat.NomEleve && !m_etat.NomEleve().trimmed().isEmpty();
    if (enAvant && avecNom && !rbAutorise->isChecked() && !rbNonAutorise->isChecked() &&
        !rbExecption->isChecked()) {
        ShowMessage(QStringLiteral("Veuillez indiquer une autorisation de sortie"));
        return false;
    }
    return true;
}

// With a named pupil the list is loaded ahead of any click. Its visibility is then set from the
// current choice, which may have been loaded or cleared since the page was last shown.
void TPagePreInscriptionSorties::Montre(bool enAvant)
{
    Q_UNUSED(enAvant);
    if (m_etat.NomEleve && !m_etat.NomEleve().trimmed().isEmpty())
        RemplitListe();
    rbAutoriseExit();
}

// ------------------------------------------------------------------ transport

TPagePreInscriptionTransport::TPagePreInscriptionTransport(TEtatPreInscription &etat, QWidget *parent)
    : TPagePreInscription(etat, parent)
{
    setObjectName(QStringLiteral("wmTransport"));
    auto *colonne = new QVBoxLayout(this);
    rbPied = RadioPagesPreInscription(this, "rbPied", QStringLiteral("A pied"));
    rbVoiture = RadioPagesPreInscription(this, "rbVoiture", QStringLiteral("En voiture"));
    rbCar = RadioPagesPreInscription(this, "rbCar", QStringLiteral("En car"));
    rbMixte = RadioPagesPreInscription(this, "rbMixte",
                                       QStringLiteral("Par divers moyens (à pied, en voiture, en car)"));
    for (QRadioButton *b : {rbPied, rbVoiture, rbCar, rbMixte})
        colonne->addWidget(b);

    pnlTransport = new QWidget(this);
    pnlTransport->setObjectName(QStringLiteral("pnlTransport"));
    auto *panneau = new QVBoxLayout(pnlTransport);
    // Row 0 holds the days and column 0 the words Arrivée and Départ, so the choices occupy rows 1
    // to 2 and columns 1 to 5.
    grdTransport = new QTableWidget(3, 6, pnlTransport);
    grdTransport->setObjectName(QStringLiteral("grdTransport"));
    grdTransport->horizontalHeader()->setVisible(false);
    grdTransport->verticalHeader()->setVisible(false);
    grdTransport->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdTransport->setSelectionMode(QAbstractItemView::NoSelection);
    const QStringList jours = {QStringLiteral("Lundi"), QStringLiteral("Mardi"), QStringLiteral("Mercredi"),
                               QStringLiteral("Jeudi"), QStringLiteral("Vendredi")};
    // All 18 items are created up front: item() returns null for a cell that was never given one,
    // and the texts below and PeintCellules write to the items without testing them.
    for (int c = 0; c < 6; ++c)
        for (int r = 0; r < 3; ++r)
            grdTransport->setItem(r, c, new QTableWidgetItem);
    for (int j = 0; j < 5; ++j)
        grdTransport->item(0, j + 1)->setText(jours.at(j));
    grdTransport->item(1, 0)->setText(QStringLiteral("Arrivée"));
    grdTransport->item(2, 0)->setText(QStringLiteral("Départ"));
    panneau->addWidget(grdTransport);
    // The three ways have a widget of their own as parent, which keeps them out of the group of
    // the four main buttons. Choosing a way for the cells leaves rbMixte checked.
    auto *choix = new QWidget(pnlTransport);
    auto *ligneChoix = new QHBoxLayout(choix);
    rbTabPied = RadioPagesPreInscription(choix, "rbTabPied", QStringLiteral("Pied"));
    rbTabVoiture = RadioPagesPreInscription(choix, "rbTabVoiture", QStringLiteral("Voiture"));
    rbTabCar = RadioPagesPreInscription(choix, "rbTabCar", QStringLiteral("Car"));
    for (QRadioButton *b : {rbTabPied, rbTabVoiture, rbTabCar})
        ligneChoix->addWidget(b);
    // One way is chosen from the start, so a click on a cell has something to write.
    rbTabPied->setChecked(true);
    panneau->addWidget(choix);
    colonne->addWidget(pnlTransport);
    pnlTransport->setVisible(false);

    colonne->addWidget(new QLabel(QStringLiteral("Remarques :"), this));
    memTransportRemarque = new QPlainTextEdit(this);
    memTransportRemarque->setObjectName(QStringLiteral("memTransportRemarque"));
    LieAColonne(memTransportRemarque, QStringLiteral("TRANSPORT_ELEVE"), QStringLiteral("REMARQUES"));
    colonne->addWidget(memTransportRemarque);

    // The three single ways share one slot, because each of them does the same thing to the grid.
    for (QRadioButton *b : {rbPied, rbVoiture, rbCar})
        connect(b, &QRadioButton::clicked, this, &TPagePreInscriptionTransport::rbPiedClick);
    connect(rbMixte, &QRadioButton::clicked, this, &TPagePreInscriptionTransport::rbMixteClick);
    // cellClicked gives the row first and the slot takes the column first, so the two arguments
    // are swapped here.
    connect(grdTransport, &QTableWidget::cellClicked, this,
            [this](int ligne, int colonne) { grdTransportSelectCell(colonne, ligne); });
}

void TPagePreInscriptionTransport::PeintCellules()
{
    for (int l = 0; l < 2; ++l)
        for (int j = 0; j < 5; ++j) {
            const int way = m_jours[l][j];
            grdTransport->item(l + 1, j + 1)
                ->setText(QString::fromUtf8(kWayTextPagesPreInscription[way >= 0 && way <= 3 ? way : 0]));
        }
}

// Serves rbPied, rbVoiture and rbCar alike. The choices are erased and not just hidden, so going
// back to rbMixte starts with an empty grid.
void TPagePreInscriptionTransport::rbPiedClick()
{
    // One way for the whole week: the day cells no longer mean anything.
    pnlTransport->setVisible(false);
    for (auto &l : m_jours)
        for (int &c : l)
            c = 0;
    PeintCellules();
}

// Shows the grid without resetting it: a second click on an already checked rbMixte keeps the
// cells filled so far.
void TPagePreInscriptionTransport::rbMixteClick()
{
    pnlTransport->setVisible(true);
}

// Writes the way currently chosen under the grid into the cell clicked. Clicks on the headings are
// dropped, since they have no place in m_jours and would give an index of -1.
void TPagePreInscriptionTransport::grdTransportSelectCell(int colonne, int ligne)
{
    if (colonne < 1 || colonne > 5 || ligne < 1 || ligne > 2)
        return;
    // A click on Wednesday's departure arrives as column 3, row 2 and is kept in m_jours[1][2].
    // With rbTabCar checked the value is 3 and the cell reads "Car"; on foot is the fallback when
    // neither of the other two is checked.
    m_jours[ligne - 1][colonne - 1] = rbTabVoiture->isChecked() ? 2 : rbTabCar->isChecked() ? 3 : 1;
    PeintCellules();
}

// The way chosen for the cells goes back to on foot as well, so that a new pupil's grid does not
// start with the last way used.
void TPagePreInscriptionTransport::Efface()
{
    DecochePagesPreInscription({rbPied, rbVoiture, rbCar, rbMixte});
    rbTabPied->setChecked(true);
    for (auto &l : m_jours)
        for (int &c : l)
            c = 0;
    PeintCellules();
    pnlTransport->setVisible(false);
    memTransportRemarque->clear();
}

void TPagePreInscriptionTransport::Charge(const TDonneesInscription &donnees)
{
    Efface();
    const TTransportInscription &t = donnees.Transport;
    // Indexed by the stored mode, 1 to 4. Slot 0 is null and stands for no mode, which is why the
    // range is tested before the access.
    QRadioButton *const modes[] = {nullptr, rbPied, rbVoiture, rbCar, rbMixte};
    if (t.Mode >= 1 && t.Mode <= 4)
        modes[t.Mode]->setChecked(true);
    // Day values are taken only for the mixed mode. In the other modes the cells keep the zeros
    // set by Efface, even if the record holds some.
    if (t.Mode == 4)
        for (int l = 0; l < 2; ++l)
            for (int j = 0; j < 5; ++j)
                m_jours[l][j] = t.Jours[l][j];
    // m_jours was changed directly, so the grid has to be redrawn from it.
    PeintCellules();
    pnlTransport->setVisible(t.Mode == 4);
    memTransportRemarque->setPlainText(t.Remarques);
}

void TPagePreInscriptionTransport::Stocke(TDonneesInscription &donnees) const
{
    TTransportInscription &t = donnees.Transport;
    // The numbers must stay those of the table of buttons in Charge: a record saved with 3 has to
    // come back with rbCar checked. 0 means that nothing was chosen.
    t.Mode = rbPied->isChecked()      ? 1
             : rbVoiture->isChecked() ? 2
             : rbCar->isChecked()     ? 3
             : rbMixte->isChecked()   ? 4
                                      : 0;
    // The days are written in every mode, as zeros unless the mode is 4. That way values left in
    // the record by an earlier mixed choice do not survive a change of mode.
    for (int l = 0; l < 2; ++l)
        for (int j = 0; j < 5; ++j)
            t.Jours[l][j] = t.Mode == 4 ? m_jours[l][j] : 0;
    t.Remarques = memTransportRemarque->toPlainText();
}

// ------------------------------------------------------------------- health 1

TPagePreInscriptionSante1::TPagePreInscriptionSante1(TEtatPreInscription &etat, QWidget *parent)
    : TPagePreInscription(etat, parent)
{
    setObjectName(QStringLiteral("wmInfoSante1"));
    auto *grille = new QGridLayout(this);
    int ligne = 0;
    edMedecinNom = EditPagesPreInscription(this, grille, ligne, "edMedecinNom",
                                           QStringLiteral("Nom du médecin traitant :"));
    edMedecinTelephone =
        EditPagesPreInscription(this, grille, ligne, "edMedecinTelephone", QStringLiteral("Téléphone :"));
    edMedecinRue = EditPagesPreInscription(this, grille, ligne, "edMedecinRue", QStringLiteral("Rue:"));
    edMedecinCP = EditPagesPreInscription(this, grille, ligne, "edMedecinCP", QStringLiteral("Code Postal:"));
    edMedecinLocalite =
        EditPagesPreInscription(this, grille, ligne, "edMedecinLocalite", QStringLiteral("Localité:"));

    // These extra fields are grouped in one panel so that Montre can show or hide them together.
    pnlSanteSpecialise = new QWidget(this);
    pnlSanteSpecialise->setObjectName(QStringLiteral("pnlSanteSpecialise"));
    auto *g = new QGridLayout(pnlSanteSpecialise);
    int l = 0;
    g->addWidget(new QLabel(QStringLiteral("Etat de santé actuel :"), pnlSanteSpecialise), l, 0);
    // The four states get a parent of their own and so form one exclusive group.
    auto *etats = new QWidget(pnlSanteSpecialise);
    auto *ligneEtats = new QHBoxLayout(etats);
    ligneEtats->setContentsMargins(0, 0, 0, 0);
    rbEtatTresBien = RadioPagesPreInscription(etats, "rbEtatTresBien", QStringLiteral("Très bien"));
    rbEtatBien = RadioPagesPreInscription(etats, "rbEtatBien", QStringLiteral("Bien"));
    rbEtatMoyen = RadioPagesPreInscription(etats, "rbEtatMoyen", QStringLiteral("Moyen"));
    rbEtatInconnu = RadioPagesPreInscription(etats, "rbEtatInconnu", QStringLiteral("Inconnu"));
    for (QRadioButton *b : {rbEtatTresBien, rbEtatBien, rbEtatMoyen, rbEtatInconnu})
        ligneEtats->addWidget(b);
    g->addWidget(etats, l++, 1);
    rgHomeopathie = OuiNonPagesPreInscription(pnlSanteSpecialise, g, l, "rgHomeopathie",
                                              QStringLiteral("Soin par homéopathie :"));
    edGroupeSanguin = EditPagesPreInscription(pnlSanteSpecialise, g, l, "edGroupeSanguin",
                                              QStringLiteral("Groupe sanguin :"));
    edPoids = EditPagesPreInscription(pnlSanteSpecialise, g, l, "edPoids", QStringLiteral("Poids :"));
    // The helper has already moved l to the next row, so the unit goes to l - 1. Here the weight
    // was placed on row 3, l is now 4 and "kg" lands on row 3, in column 2.
    g->addWidget(new QLabel(QStringLiteral("kg"), pnlSanteSpecialise), l - 1, 2);
    edTaille = EditPagesPreInscription(pnlSanteSpecialise, g, l, "edTaille", QStringLiteral("Taille :"));
    g->addWidget(new QLabel(QStringLiteral("cm"), pnlSanteSpecialise), l - 1, 2);
    edPointure =
        EditPagesPreInscription(pnlSanteSpecialise, g, l, "edPointure", QStringLiteral("Pointure :"));
    // The weight and the height are not in this list: they are stored as numbers and are checked
    // by LitEntier instead.
    for (auto [edit, colonne] : std::initializer_list<std::pair<QLineEdit *, const char *>>{
             {edMedecinNom, "MEDECIN_NOM"},
             {edMedecinTelephone, "MEDECIN_TEL"},
             {edMedecinRue, "MEDECIN_ADRESSE"},
             {edMedecinCP, "MEDECIN_CP"},
             {edMedecinLocalite, "MEDECIN_LOCALITE"},
             {edGroupeSanguin, "GROUPE_SANGUIN"},
             {edPointure, "POINTURE"}})
        LieAColonne(edit, QStringLiteral("SANTE_ELEVE"), QLatin1String(colonne));
    // The panel spans both columns of the outer grid, since it has a grid and a row counter of its
    // own.
    grille->addWidget(pnlSanteSpecialise, ligne++, 0, 1, 2);
    grille->setRowStretch(ligne, 1);
    pnlSanteSpecialise->setVisible(false);
}

// Reads a whole number that is zero or more. An empty text is accepted and gives 0, "72" gives 72,
// while "72,5", "-3" or a number too large for an int are refused. On refusal valeur keeps its
// former content, so the result must be tested before it is used.
bool TPagePreInscriptionSante1::LitEntier(const QString &texte, int &valeur)
{
    const QString t = texte.trimmed();
    if (t.isEmpty()) {
        valeur = 0;
        return true;
    }
    bool ok = false;
    const int v = t.toInt(&ok);
    if (!ok || v < 0)
        return false;
    valeur = v;
    return true;
}

// Besides the widgets, the value held without a widget is reset too; otherwise the previous
// pupil's value would be written to the next one by Stocke.
void TPagePreInscriptionSante1::Efface()
{
    for (QLineEdit *e : {edMedecinNom, edMedecinTelephone, edMedecinRue, edMedecinCP, edMedecinLocalite,
                         edGroupeSanguin, edPoids, edTaille, edPointure})
        e->clear();
    DecochePagesPreInscription({rbEtatTresBien, rbEtatBien, rbEtatMoyen, rbEtatInconnu});
    rgHomeopathie->SetValeur(0);
    m_daltonien = 0;
}

void TPagePreInscriptionSante1::Charge(const TDonneesInscription &donnees)
{
    Efface();
    const TSanteInscription &s = donnees.Sante;
    edMedecinNom->setText(s.MedecinNom);
    edMedecinTelephone->setText(s.MedecinTelephone);
    edMedecinRue->setText(s.MedecinRue);
    edMedecinCP->setText(s.MedecinCodePostal);
    edMedecinLocalite->setText(s.MedecinLocalite);
    // Indexed by the stored state: 0 unknown, 1 very good, 2 good, 3 average. The order differs
    // from that of the buttons on screen. A value outside this range leaves the group unchecked.
    QRadioButton *const etats[] = {rbEtatInconnu, rbEtatTresBien, rbEtatBien, rbEtatMoyen};
    if (s.EtatSante >= 0 && s.EtatSante <= 3)
        etats[s.EtatSante]->setChecked(true);
    rgHomeopathie->SetValeur(s.Homeopathie);
    edGroupeSanguin->setText(s.GroupeSanguin);
    // 0 is shown as an empty field rather than "0". It fits LitEntier, which reads an empty field
    // back as 0.
    edPoids->setText(s.Poids ? QString::number(s.Poids) : QString());
    edTaille->setText(s.Taille ? QString::number(s.Taille) : QString());
    edPointure->setText(s.Pointure);
    // This page has no control for the value. It is kept aside here and handed back by Stocke, so
    // that editing the page does not lose it.
    m_daltonien = s.Daltonien;
}

void TPagePreInscriptionSante1::Stocke(TDonneesInscription &donnees) const
{
    TSanteInscription &s = donnees.Sante;
    s.MedecinNom = edMedecinNom->text();
    s.MedecinTelephone = edMedecinTelephone->text();
    s.MedecinRue = edMedecinRue->text();
    s.MedecinCodePostal = edMedecinCP->text();
    s.MedecinLocalite = edMedecinLocalite->text();
    // No button checked and rbEtatInconnu both give 0, so an unanswered state comes back as
    // unknown at the next load.
    s.EtatSante = rbEtatTresBien->isChecked() ? 1
                  : rbEtatBien->isChecked()   ? 2
                  : rbEtatMoyen->isChecked()  ? 3
                                              : 0;
    s.Homeopathie = rgHomeopathie->Valeur();
    s.GroupeSanguin = edGroupeSanguin->text();
    // A text the page refuses never reaches the record: it keeps what it had.
    int v = 0;
    if (LitEntier(edPoids->text(), v))
        s.Poids = v;
    if (LitEntier(edTaille->text(), v))
        s.Taille = v;
    // The shoe size is tested as a number but stored as trimmed text, so an empty field is
    // accepted and stays empty instead of becoming "0".
    if (LitEntier(edPointure->text(), v))
        s.Pointure = edPointure->text().trimmed();
    s.Daltonien = m_daltonien;
}

// Looks for entries that are not whole numbers, and only on the way forward. Going back is
// possible with a wrong entry; Stocke then leaves the matching value of the record unchanged.
bool TPagePreInscriptionSante1::PeutQuitter(bool enAvant)
{
    // isVisibleTo(this) asks whether the panel would show if the page did, whatever the state of
    // the windows around it. Fields in a hidden panel are not checked, as the user could not see
    // or correct them.
    if (!enAvant || !pnlSanteSpecialise->isVisibleTo(this))
        return true;
    const struct
    {
        QLineEdit *edit;
        const char *message;
    } champs[] = {
        {edPoids, "Le poids doit être un nombre entier de kilogrammes, sans décimale."},
        {edTaille, "La taille doit être un nombre entier de centimètres, sans décimale."},
        {edPointure, "La pointure doit être un nombre entier, sans décimale."},
    };
    // The fields are checked in screen order and the first wrong one stops the walk, so a single
    // message is shown and the focus goes to the field it speaks of.
    for (const auto &c : champs) {
        int v = 0;
        if (!LitEntier(c.edit->text(), v)) {
            ShowError(QString::fromUtf8(c.message));
            c.edit->setFocus();
            return false;
        }
    }
    return true;
}

// Read again at every display, because the state is shared between the pages and may have changed
// since this one was built.
void TPagePreInscriptionSante1::Montre(bool enAvant)
{
    Q_UNUSED(enAvant);
    pnlSanteSpecialise->setVisible(m_etat.Specialise);
}

// ------------------------------------------------------------------- health 2

TPagePreInscriptionSante2::TPagePreInscriptionSante2(TEtatPreInscription &etat, QWidget *parent)
    : TPagePreInscription(etat, parent)
{
    setObjectName(QStringLiteral("wmInfoSante2"));
    auto *grille = new QGridLayout(this);
    int ligne = 0;
    rgAllergie = OuiNonPagesPreInscription(this, grille, ligne, "rgAllergie",
                                           QStringLiteral("Votre enfant a-t-il des allergies :"));
    edAllergieType = EditPagesPreInscription(this, grille, ligne, "edAllergieType",
                                             QStringLiteral("Quel Type d'allergies :"));
    edAllergiePrecaution = EditPagesPreInscription(this, grille, ligne, "edAllergiePrecaution",
                                                   QStringLiteral("Précautions à prendre : "));
    rgMaladieChronique =
        OuiNonPagesPreInscription(this, grille, ligne, "rgMaladieChronique",
                                  QStringLiteral("Votre enfant a-t-il une maladie chronique :"));
    edMaladieChronique = EditPagesPreInscription(this, grille, ligne, "edMaladieChronique",
                                                 QStringLiteral("Quel Type de maladie :"));
    rgMaladieGrave = OuiNonPagesPreInscription(
        this, grille, ligne, "rgMaladieGrave",
        QStringLiteral("Votre enfant a-t-il subi une maladie ou une intervention grave :"));
    edMaladieGrave = EditPagesPreInscription(this, grille, ligne, "edMaladieGrave",
                                             QStringLiteral("Quand et lesquelles :"));
    rgTetanos =
        OuiNonPagesPreInscription(this, grille, ligne, "rgTetanos",
                                  QStringLiteral("Votre enfant a-t-il été vacciné contre le tétanos :"));
    edTetanosPremiereInjection = EditPagesPreInscription(this, grille, ligne, "edTetanosPremiereInjection",
                                                         QStringLiteral("Date première injection :"));
    edTetanosDernierRappel = EditPagesPreInscription(this, grille, ligne, "edTetanosDernierRappel",
                                                     QStringLiteral("Date dernier rappel :"));
    grille->setRowStretch(ligne, 1);
    for (auto [edit, colonne] : std::initializer_list<std::pair<QLineEdit *, const char *>>{
             {edAllergieType, "ALLERGIE_DESCRIPTION"},
             {edAllergiePrecaution, "ALLERGIE_PRECAUTION"},
             {edMaladieChronique, "MALADIE_CHRONIQUE_DESCRIPTION"},
             {edMaladieGrave, "MALADIE_GRAVE_DESCRIPTION"}})
        LieAColonne(edit, QStringLiteral("SANTE_ELEVE"), QLatin1String(colonne));
}

// The yes/no questions go back to 0, unanswered, and not to No.
void TPagePreInscriptionSante2::Efface()
{
    for (TOuiNonPreInscription *r : {rgAllergie, rgMaladieChronique, rgMaladieGrave, rgTetanos})
        r->SetValeur(0);
    for (QLineEdit *e : {edAllergieType, edAllergiePrecaution, edMaladieChronique, edMaladieGrave,
                         edTetanosPremiereInjection, edTetanosDernierRappel})
        e->clear();
}

// Every widget of the page is written, so no Efface is needed first. A detail is loaded even when
// its question is not answered Yes.
void TPagePreInscriptionSante2::Charge(const TDonneesInscription &donnees)
{
    const TSanteInscription &s = donnees.Sante;
    rgAllergie->SetValeur(s.Allergie);
    edAllergieType->setText(s.AllergieDescription);
    edAllergiePrecaution->setText(s.AllergiePrecaution);
    rgMaladieChronique->SetValeur(s.MaladieChronique);
    edMaladieChronique->setText(s.MaladieChroniqueDescription);
    rgMaladieGrave->SetValeur(s.MaladieGrave);
    edMaladieGrave->setText(s.MaladieGraveDescription);
    rgTetanos->SetValeur(s.Tetanos);
    edTetanosPremiereInjection->setText(TexteDatePagesPreInscription(s.TetanosPremiereInjection));
    edTetanosDernierRappel->setText(TexteDatePagesPreInscription(s.TetanosDernierRappel));
}

void TPagePreInscriptionSante2::Stocke(TDonneesInscription &donnees) const
{
    TSanteInscription &s = donnees.Sante;
    s.Allergie = rgAllergie->Valeur();
    s.AllergieDescription = edAllergieType->text();
    s.AllergiePrecaution = edAllergiePrecaution->text();
    s.MaladieChronique = rgMaladieChronique->Valeur();
    s.MaladieChroniqueDescription = edMaladieChronique->text();
    s.MaladieGrave = rgMaladieGrave->Valeur();
    s.MaladieGraveDescription = edMaladieGrave->text();
    s.Tetanos = rgTetanos->Valeur();
    // The typed text is trimmed and read as a date, with TDateTime() given as the fallback.
    // PeutQuitter refuses a wrong date only when going forward, so the text met here may not have
    // been checked yet.
    s.TetanosPremiereInjection = StrToDateDefault(edTetanosPremiereInjection->text().trimmed(), TDateTime());
    s.TetanosDernierRappel = StrToDateDefault(edTetanosDernierRappel->text().trimmed(), TDateTime());
}

// Checks both vaccine dates, whatever the answer to the tetanus question is.
bool TPagePreInscriptionSante2::PeutQuitter(bool enAvant)
{
    if (!enAvant)
        return true;
    const struct
    {
        QLineEdit *edit;
        const char *message;
    } dates[] = {
        {edTetanosPremiereInjection, "La date de première injection du vaccin est incorrecte."},
        {edTetanosDernierRappel, "La date du dernier rappel du vaccin est incorrecte."},
    };
    for (const auto &d : dates) {
        const QString texte = d.edit->text().trimmed();
        // An empty date is allowed; only a text that is there and is not a valid date holds the
        // user on the page.
        if (!texte.isEmpty() && !IsValidDate(texte)) {
            ShowError(MessageDatePagesPreInscription(QString::fromUtf8(d.message)));
            d.edit->setFocus();
            return false;
        }
    }
    return true;
}

// --------------------------------------------------------------- image rights

TPagePreInscriptionDroitImage::TPagePreInscriptionDroitImage(TEtatPreInscription &etat, QWidget *parent)
    : TPagePreInscription(etat, parent)
{
    setObjectName(QStringLiteral("wmDroitImage"));
    auto *grille = new QGridLayout(this);
    int ligne = 0;
    auto *entete = new QLabel(QStringLiteral("Autorisation de droit à l'image"), this);
    entete->setObjectName(QStringLiteral("lblDroitImage"));
    grille->addWidget(entete, ligne++, 0, 1, 2);
    rgPhotoIndividuelle = OuiNonPagesPreInscription(this, grille, ligne, "rgPhotoIndividuelle",
                                                    QStringLiteral("Prise de photos/vidéos individuelles "));
    rgPhotoGroupe = OuiNonPagesPreInscription(this, grille, ligne, "rgPhotoGroupe",
                                              QStringLiteral("Prise de photos/vidéos de groupe "));
    rgPublicationInternet = OuiNonPagesPreInscription(
        this, grille, ligne, "rgPublicationInternet",
        QStringLiteral(
            "Publication de photos/vidéos, photos de classes/vidéos officielles individuelles et/ou de "
            "groupe,\nsur le site Internet, les réseaux sociaux de l’établissement avec ou sans "
            "identification des élèves."));
    rgPublicationPapier =
        OuiNonPagesPreInscription(this, grille, ligne, "rgPublicationPapier",
                                  QStringLiteral("Publication de photos en version papier"));
    rgUsagePO = OuiNonPagesPreInscription(
        this, grille, ligne, "rgUsagePO",
        QStringLiteral(
            "Utilisation de photos/vidéos pour des publications du pouvoir organisateur de l’établissement"));
    rgPresse = OuiNonPagesPreInscription(
        this, grille, ligne, "rgPresse",
        QStringLiteral("Prise de photos/vidéos et utilisation de celles-ci par la presse"));
    grille->setRowStretch(ligne, 1);
}

// SetValeur(0) leaves a question with neither button checked, so a permission that was not asked
// for is not recorded as refused.
void TPagePreInscriptionDroitImage::Efface()
{
    for (TOuiNonPreInscription *r : {rgPhotoIndividuelle, rgPhotoGroupe, rgPublicationInternet,
                                     rgPublicationPapier, rgUsagePO, rgPresse})
        r->SetValeur(0);
}

// Each answer keeps the coding of TOuiNonPreInscription: 0 unanswered, 1 yes, 2 no. Stocke must
// pair the same widgets and fields, or one permission would be saved as another.
void TPagePreInscriptionDroitImage::Charge(const TDonneesInscription &donnees)
{
    const TDroitImageInscription &d = donnees.DroitImage;
    rgPhotoIndividuelle->SetValeur(d.PhotoIndividuelle);
    rgPhotoGroupe->SetValeur(d.PhotoGroupe);
    rgPublicationInternet->SetValeur(d.PublicationInternet);
    rgPublicationPapier->SetValeur(d.PublicationPapier);
    rgUsagePO->SetValeur(d.UsagePouvoirOrganisateur);
    rgPresse->SetValeur(d.Presse);
}

void TPagePreInscriptionDroitImage::Stocke(TDonneesInscription &donnees) const
{
    TDroitImageInscription &d = donnees.DroitImage;
    d.PhotoIndividuelle = rgPhotoIndividuelle->Valeur();
    d.PhotoGroupe = rgPhotoGroupe->Valeur();
    d.PublicationInternet = rgPublicationInternet->Valeur();
    d.PublicationPapier = rgPublicationPapier->Valeur();
    d.UsagePouvoirOrganisateur = rgUsagePO->Valeur();
    d.Presse = rgPresse->Valeur();
}

// ---------------------------------------------------------------------- notes

TPagePreInscriptionNotes::TPagePreInscriptionNotes(TEtatPreInscription &etat, QWidget *parent)
    : TPagePreInscription(etat, parent)
{
    setObjectName(QStringLiteral("wmInfoSupplementaire"));
    auto *colonne = new QVBoxLayout(this);
    colonne->addWidget(new QLabel(QStringLiteral("Notes supplémentaires concernant l'élève :"), this));
    memNotes = new QPlainTextEdit(this);
    memNotes->setObjectName(QStringLiteral("memNotes"));
    colonne->addWidget(memNotes);
    LieAColonne(memNotes, QStringLiteral("ELEVES"), QStringLiteral("NOTES"));
}

void TPagePreInscriptionNotes::Efface()
{
    memNotes->clear();
}

// setPlainText replaces the whole content, so notes loaded before do not need to be cleared.
void TPagePreInscriptionNotes::Charge(const TDonneesInscription &donnees)
{
    memNotes->setPlainText(donnees.Notes);
}

void TPagePreInscriptionNotes::Stocke(TDonneesInscription &donnees) const
{
    donnees.Notes = memNotes->toPlainText();
}

// ------------------------------------------------------------ previous school

TPagePreInscriptionAncienneEcole::TPagePreInscriptionAncienneEcole(TEtatPreInscription &etat, QWidget *parent)
    : TPagePreInscription(etat, parent)
{
    setObjectName(QStringLiteral("wpAncienneEcole"));
    auto *grille = new QGridLayout(this);
    int ligne = 0;
    grille->addWidget(new QLabel(QStringLiteral("Ecole :"), this), ligne, 0);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    grille->addWidget(Edit1, ligne, 1);
    btnDelete = new QPushButton(QStringLiteral("X"), this);
    btnDelete->setObjectName(QStringLiteral("btnDelete"));
    grille->addWidget(btnDelete, ligne++, 2);
    // The suggestions sit in a panel under the name. It is opened by typing and closed by
    // btnDelete or Efface.
    pnlListe = new QWidget(this);
    pnlListe->setObjectName(QStringLiteral("pnlListe"));
    auto *panneau = new QVBoxLayout(pnlListe);
    panneau->setContentsMargins(0, 0, 0, 0);
    ListBox1 = new QListWidget(pnlListe);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    panneau->addWidget(ListBox1);
    grille->addWidget(pnlListe, ligne++, 1, 1, 2);
    pnlListe->setVisible(false);
    edEcoleAdresse =
        EditPagesPreInscription(this, grille, ligne, "edEcoleAdresse", QStringLiteral("Adresse :"));
    edEcoleCodePostal =
        EditPagesPreInscription(this, grille, ligne, "edEcoleCodePostal", QStringLiteral("Code Postal:"));
    edEcoleLocalite =
        EditPagesPreInscription(this, grille, ligne, "edEcoleLocalite", QStringLiteral("Localité:"));
    // The address fields only mirror the chosen school: Choisit fills them, OublieChoix empties
    // them, and Stocke does not save them.
    for (QLineEdit *e : {edEcoleAdresse, edEcoleCodePostal, edEcoleLocalite}) {
        e->setReadOnly(true);
        SetControlColour(e, ButtonFaceColour());
        e->setToolTip(QStringLiteral("Modifiable uniquement dans la liste des écoles : l'adresse suit l'école "
                                     "choisie"));
    }
    // A one-pixel read-only edit that serves as a place to put the focus, so that the page can
    // open without the cursor in the school's name.
    edDummy = new QLineEdit(this);
    edDummy->setObjectName(QStringLiteral("edDummy"));
    edDummy->setReadOnly(true);
    edDummy->setFixedSize(1, 1);
    grille->addWidget(edDummy, ligne++, 0);
    grille->setRowStretch(ligne, 1);

    // Typed text only: a school picked writes its name without a new search.
    connect(Edit1, &QLineEdit::textEdited, this, &TPagePreInscriptionAncienneEcole::Edit1Change);
    connect(ListBox1, &QListWidget::itemClicked, this, &TPagePreInscriptionAncienneEcole::ListBox1Click);
    connect(btnDelete, &QPushButton::clicked, this, &TPagePreInscriptionAncienneEcole::btnDeleteClick);
}

// Reads all the schools into m_ecoles, which then serves both the filter and the search by id
// without further queries. Callers test m_ecolesLues first, so the table is read once per page.
void TPagePreInscriptionAncienneEcole::RemplitEcoles()
{
    m_ecolesLues = true;
    m_ecoles.clear();
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(
        QStringLiteral("SELECT ECOLE_ID, NOM, ADRESSE, CODE_POSTAL, LOCALITE FROM LISTE_ECOLE ORDER BY NOM"));
    q.Open();
    for (; !q.Eof(); q.Next()) {
        TEcoleListe e;
        e.Id = q.FieldByName(QStringLiteral("ECOLE_ID")).AsInteger();
        e.Nom = q.FieldByName(QStringLiteral("NOM")).AsString();
        e.Adresse = q.FieldByName(QStringLiteral("ADRESSE")).AsString();
        e.CodePostal = q.FieldByName(QStringLiteral("CODE_POSTAL")).AsString();
        e.Localite = q.FieldByName(QStringLiteral("LOCALITE")).AsString();
        m_ecoles << e;
    }
    // The list is rebuilt at once from the current text, so it matches m_ecoles from the start.
    Filtre(Edit1->text());
}

// Shows the schools whose Entree() contains the text, whatever the case. An empty text is
// contained in any string, so it lists all of them.
void TPagePreInscriptionAncienneEcole::Filtre(const QString &texte)
{
    ListBox1->clear();
    for (const TEcoleListe &e : m_ecoles)
        if (e.Entree().contains(texte, Qt::CaseInsensitive)) {
            auto *item = new QListWidgetItem(e.Entree(), ListBox1);
            // The row carries the school's id, because its position in the filtered list says
            // nothing about its position in m_ecoles.
            item->setData(Qt::UserRole, e.Id);
        }
}

// Drops the school but leaves the name in Edit1: the user may be in the middle of typing it.
void TPagePreInscriptionAncienneEcole::OublieChoix()
{
    m_choisie = false;
    m_ecoleId = 0;
    for (QLineEdit *e : {edEcoleAdresse, edEcoleCodePostal, edEcoleLocalite})
        e->clear();
}

// The single place where a school becomes the chosen one, by a click in the list or by loading.
// The id, the flag and the address change together, so the page does not show one school's address
// with another's id.
void TPagePreInscriptionAncienneEcole::Choisit(const TEcoleListe &ecole)
{
    m_choisie = true;
    m_ecoleId = ecole.Id;
    edEcoleAdresse->setText(ecole.Adresse);
    edEcoleCodePostal->setText(ecole.CodePostal);
    edEcoleLocalite->setText(ecole.Localite);
    // setText does not emit textEdited, so Edit1Change is not called. If it were, it would forget
    // the choice just made.
    Edit1->setText(ecole.Nom);
}

// Runs at each change typed by the user. A name edited after a choice no longer stands for that
// school, so the choice is dropped until a row is clicked again, even if the text ends up the
// same.
void TPagePreInscriptionAncienneEcole::Edit1Change(const QString &texte)
{
    // Names are put in capitals while typing. setText sends the cursor to the end, so its position
    // is saved and restored; without that, a letter inserted in the middle would throw the user to
    // the end of the word.
    if (texte != texte.toUpper()) {
        const int curseur = Edit1->cursorPosition();
        Edit1->setText(texte.toUpper());
        Edit1->setCursorPosition(curseur);
    }
    if (!m_ecolesLues)
        RemplitEcoles();
    OublieChoix();
    pnlListe->setVisible(true);
    // Filters on the text of Edit1 and not on the argument, which may still be in lower case.
    Filtre(Edit1->text());
}

// Finds the clicked school again by the id stored in its row. Choisit does not change m_ecoles or
// the list, so the loop can go on after a match.
void TPagePreInscriptionAncienneEcole::ListBox1Click()
{
    QListWidgetItem *item = ListBox1->currentItem();
    if (!item)
        return;
    const int id = item->data(Qt::UserRole).toInt();
    for (const TEcoleListe &e : m_ecoles)
        if (e.Id == id)
            Choisit(e);
}

// Removes the name and the school together, then gives the focus back to the name so that another
// one can be typed at once. clear() does not emit textEdited either, so the list is not opened
// again.
void TPagePreInscriptionAncienneEcole::btnDeleteClick()
{
    Edit1->clear();
    OublieChoix();
    pnlListe->setVisible(false);
    Edit1->setFocus();
}

// Makes sure the schools are there before the first key is typed. When a name is already present
// the focus goes to edDummy, away from the name; on an empty page it is left where it is.
void TPagePreInscriptionAncienneEcole::wpAncienneEcoleShow()
{
    if (!m_ecolesLues)
        RemplitEcoles();
    if (!Edit1->text().isEmpty())
        edDummy->setFocus();
}

void TPagePreInscriptionAncienneEcole::Montre(bool enAvant)
{
    Q_UNUSED(enAvant);
    wpAncienneEcoleShow();
}

// The rows are removed but m_ecoles and its flag are kept: the next text typed fills the list
// again without a query.
void TPagePreInscriptionAncienneEcole::Efface()
{
    Edit1->clear();
    OublieChoix();
    ListBox1->clear();
    pnlListe->setVisible(false);
}

// Starts from an empty page and selects the school by its id; 0 or less means that none was
// recorded.
void TPagePreInscriptionAncienneEcole::Charge(const TDonneesInscription &donnees)
{
    Efface();
    if (donnees.EcolePrecedenteId <= 0)
        return;
    // The school is looked for in m_ecoles, which is still empty if the page has not been shown
    // yet.
    if (!m_ecolesLues)
        RemplitEcoles();
    // When no school in the list has this id, the page stays as Efface left it, and Stocke will
    // then write 0.
    for (const TEcoleListe &e : m_ecoles)
        if (e.Id == donnees.EcolePrecedenteId)
            Choisit(e);
}

// A name typed without choosing a school is not saved: the record takes an id or 0, never the
// text.
void TPagePreInscriptionAncienneEcole::Stocke(TDonneesInscription &donnees) const
{
    donnees.EcolePrecedenteId = m_choisie ? m_ecoleId : 0;
}

// ----------------------------------------------------------------------- card

void TPagePreInscriptionCarte::SetApercuCarte(TApercuCarte apercu)
{
    // Replaces the shared hook, so the change applies to pages already built as well. They use it
    // at their next MontreApercu.
    ApercuCartePagesPreInscription() = std::move(apercu);
}

// Tells whether a hook is set, not whether it manages to draw a given card.
bool TPagePreInscriptionCarte::ApercuCarteInstalle()
{
    return static_cast<bool>(ApercuCartePagesPreInscription());
}

TPagePreInscriptionCarte::TPagePreInscriptionCarte(TEtatPreInscription &etat, QWidget *parent)
    : TPagePreInscription(etat, parent)
{
    setObjectName(QStringLiteral("wpCarteEtudiant"));
    auto *colonne = new QVBoxLayout(this);
    panApercuCarte = new QWidget(this);
    panApercuCarte->setObjectName(QStringLiteral("panApercuCarte"));
    panApercuCarte->setMinimumSize(340, 220);
    auto *dedans = new QVBoxLayout(panApercuCarte);
    lblApercu = new QLabel(panApercuCarte);
    lblApercu->setObjectName(QStringLiteral("lblApercu"));
    lblApercu->setWordWrap(true);
    lblApercu->setAlignment(Qt::AlignCenter);
    // This text is what shows as long as no hook has drawn the card.
    lblApercu->setText(
        QStringLiteral("L'aperçu de la carte d'étudiant sera disponible avec l'impression des cartes."));
    dedans->addWidget(lblApercu);
    colonne->addWidget(panApercuCarte);
    cbImprimeCarte = new QCheckBox(QStringLiteral("Imprimer la carte d'étudiant "), this);
    cbImprimeCarte->setObjectName(QStringLiteral("cbImprimeCarte"));
    colonne->addWidget(cbImprimeCarte);
    colonne->addStretch();
}

// Lets the hook draw into panApercuCarte with the pupil's data and the wizard's state. The label
// is hidden only if the hook reports that it drew something, and comes back when a later call does
// not.
void TPagePreInscriptionCarte::MontreApercu(const TDonneesInscription &donnees)
{
    const TApercuCarte &apercu = ApercuCartePagesPreInscription();
    // The hook is tested before it is called; with none set, dessinee is false and the label
    // stays.
    const bool dessinee = apercu && apercu(panApercuCarte, donnees, m_etat);
    lblApercu->setVisible(!dessinee);
}

void TPagePreInscriptionCarte::Efface()
{
    cbImprimeCarte->setChecked(false);
}

void TPagePreInscriptionCarte::Charge(const TDonneesInscription &donnees)
{
    cbImprimeCarte->setChecked(donnees.ImprimerCarte);
}

void TPagePreInscriptionCarte::Stocke(TDonneesInscription &donnees) const
{
    donnees.ImprimerCarte = cbImprimeCarte->isChecked();
}

// -------------------------------------------------------------------- canteen

TPagePreInscriptionCantine::TPagePreInscriptionCantine(TEtatPreInscription &etat, QWidget *parent)
    : TPagePreInscription(etat, parent)
{
    setObjectName(QStringLiteral("wmCantineScolaire"));
    auto *colonne = new QVBoxLayout(this);
    cbImprimeRepas =
        new QCheckBox(QStringLiteral("Imprimer le document d'approvisionnement du compte repas"), this);
    cbImprimeRepas->setObjectName(QStringLiteral("cbImprimeRepas"));
    imgRepas = ImageDocumentPagesPreInscription(this, "imgRepas",
                                                QStringLiteral("Approvisionnement du compte repas"));
    colonne->addWidget(cbImprimeRepas);
    colonne->addWidget(imgRepas, 0, Qt::AlignLeft);
    colonne->addStretch();
    // Connected to toggled and not to clicked, so the image also follows when Efface unticks the
    // box from code.
    connect(cbImprimeRepas, &QCheckBox::toggled, this, &TPagePreInscriptionCantine::cbImprimeRepasClick);
}

void TPagePreInscriptionCantine::cbImprimeRepasClick()
{
    imgRepas->setEnabled(cbImprimeRepas->isChecked());
}

// The image needs no line of its own: unticking the box fires toggled, which disables it. If the
// box was already unticked, the image is already disabled.
void TPagePreInscriptionCantine::Efface()
{
    cbImprimeRepas->setChecked(false);
}

// Sets only its own field of choix, so the other pages can add theirs to the same object.
void TPagePreInscriptionCantine::AjouteChoix(TChoixDocumentsPreInscription &choix) const
{
    choix.ApprovisionnementRepas = cbImprimeRepas->isChecked();
}

// ------------------------------------------------------------- user documents

TPagePreInscriptionDocuments::TPagePreInscriptionDocuments(TEtatPreInscription &etat, QWidget *parent)
    : TPagePreInscription(etat, parent)
{
    setObjectName(QStringLiteral("wpDocuments"));
    auto *colonne = new QVBoxLayout(this);
    colonne->addWidget(new QLabel(QStringLiteral("Listes des documents personnalisés :"), this));
    sbDocuments = new QScrollArea(this);
    sbDocuments->setObjectName(QStringLiteral("sbDocuments"));
    sbDocuments->setWidget(new QWidget);
    // The inner widget keeps the size RemplitDocuments gives it. It has no layout, so letting the
    // area resize it would shrink it to the visible part and leave nothing to scroll.
    sbDocuments->setWidgetResizable(false);
    colonne->addWidget(sbDocuments, 1);
    auto *boutons = new QHBoxLayout;
    btnSelectAll = new QPushButton(QStringLiteral("Tous sélectionner"), this);
    btnSelectAll->setObjectName(QStringLiteral("btnSelectAll"));
    btnSelectNone = new QPushButton(QStringLiteral("Ne rien sélectionner"), this);
    btnSelectNone->setObjectName(QStringLiteral("btnSelectNone"));
    boutons->addWidget(btnSelectAll);
    boutons->addWidget(btnSelectNone);
    boutons->addStretch();
    colonne->addLayout(boutons);
    connect(btnSelectAll, &QPushButton::clicked, this, &TPagePreInscriptionDocuments::btnSelectAllClick);
    connect(btnSelectNone, &QPushButton::clicked, this, &TPagePreInscriptionDocuments::btnSelectNoneClick);
}

// Builds one checkbox per document, placed by hand from top to bottom. The former boxes are
// deleted and m_cases emptied first, because the other methods use its pointers without testing
// them.
void TPagePreInscriptionDocuments::RemplitDocuments()
{
    m_rempli = true;
    QWidget *dedans = sbDocuments->widget();
    qDeleteAll(m_cases);
    m_cases.clear();
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT DOCUMENT_USER_ID, LIBELLE FROM DOCUMENT_USER WHERE TYPE_DOC = :iType "
                               "ORDER BY LIBELLE, DOCUMENT_USER_ID"));
    q.ParamByName(QStringLiteral("iType")).SetAsInteger(0);
    q.Open();
    // Top of the next box. The first sits at 10; if it is 17 high, the next one starts at 10 + 17
    // + 7 = 34.
    int haut = 10;
    for (; !q.Eof(); q.Next()) {
        auto *c = new QCheckBox(q.FieldByName(QStringLiteral("LIBELLE")).AsString(), dedans);
        // The id is kept as a property of the box, which is how AjouteChoix gets from a tick back
        // to the document.
        c->setProperty("DOCUMENT_USER_ID", q.FieldByName(QStringLiteral("DOCUMENT_USER_ID")).AsInteger());
        // The font is set before the geometry, because sizeHint() and so the height depend on it.
        c->setFont(QFont(QStringLiteral("Tahoma")));
        c->setGeometry(8, haut, 430, c->sizeHint().height());
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        c->show();
        haut += c->height() + 7;
        m_cases << c;
    }
    // The height is known only after the last box. Without this call the scroll area would not
    // know how far the boxes reach.
    dedans->resize(450, haut);
}

// The documents are read at the first display only. Coming back to the page keeps the boxes and
// their ticks.
void TPagePreInscriptionDocuments::Montre(bool enAvant)
{
    Q_UNUSED(enAvant);
    if (!m_rempli)
        RemplitDocuments();
}

// Has no effect until the page has been shown once, since m_cases is empty before that.
void TPagePreInscriptionDocuments::btnSelectAllClick()
{
    for (QCheckBox *c : m_cases)
        c->setChecked(true);
}

void TPagePreInscriptionDocuments::btnSelectNoneClick()
{
    for (QCheckBox *c : m_cases)
        c->setChecked(false);
}

// Unticks the boxes without deleting them, so the list is not read again for the next pupil.
void TPagePreInscriptionDocuments::Efface()
{
    btnSelectNoneClick();
}

// Rebuilds the list of ids from the ticks, in the order of the boxes. It is cleared first so that
// a second call does not add the same documents twice; if the page was never shown, the list is
// empty.
void TPagePreInscriptionDocuments::AjouteChoix(TChoixDocumentsPreInscription &choix) const
{
    choix.DocumentsUser.clear();
    for (QCheckBox *c : m_cases)
        if (c->isChecked())
            choix.DocumentsUser << c->property("DOCUMENT_USER_ID").toInt();
}

// --------------------------------------------------------- official documents

TPagePreInscriptionDocumentsOfficiels::TPagePreInscriptionDocumentsOfficiels(TEtatPreInscription &etat,
                                                                             QWidget *parent)
    : TPagePreInscription(etat, parent)
{
    setObjectName(QStringLiteral("wmDocumentsOfficiels"));
    auto *grille = new QGridLayout(this);
    cbFicheSignaletique = new QCheckBox(QStringLiteral("Imprimer la fiche signalétique"), this);
    cbFicheSignaletique->setObjectName(QStringLiteral("cbFicheSignaletique"));
    cbDocumentChoixLangue = new QCheckBox(QStringLiteral("Imprimer le document de choix de langue"), this);
    cbDocumentChoixLangue->setObjectName(QStringLiteral("cbDocumentChoixLangue"));
    cbDocumentDroitImage = new QCheckBox(QStringLiteral("Imprimer les document de droit à l'image"), this);
    cbDocumentDroitImage->setObjectName(QStringLiteral("cbDocumentDroitImage"));
    imgFicheSignaletique =
        ImageDocumentPagesPreInscription(this, "imgFicheSignaletique", QStringLiteral("Fiche signalétique"));
    imgChoixLangue =
        ImageDocumentPagesPreInscription(this, "imgChoixLangue", QStringLiteral("Choix de langue"));
    imgDroitImage =
        ImageDocumentPagesPreInscription(this, "imgDroitImage", QStringLiteral("Droit à l'image"));
    grille->addWidget(cbFicheSignaletique, 0, 0);
    grille->addWidget(cbDocumentChoixLangue, 0, 1);
    grille->addWidget(cbDocumentDroitImage, 0, 2);
    grille->addWidget(imgFicheSignaletique, 1, 0);
    grille->addWidget(imgChoixLangue, 1, 1);
    grille->addWidget(imgDroitImage, 1, 2);
    grille->setRowStretch(2, 1);
    // As on the canteen page, toggled is used so that a change made from code, such as Efface,
    // reaches the image too.
    connect(cbFicheSignaletique, &QCheckBox::toggled, this,
            &TPagePreInscriptionDocumentsOfficiels::cbFicheSignaletiqueClick);
    connect(cbDocumentChoixLangue, &QCheckBox::toggled, this,
            &TPagePreInscriptionDocumentsOfficiels::cbDocumentChoixLangueClick);
    connect(cbDocumentDroitImage, &QCheckBox::toggled, this,
            &TPagePreInscriptionDocumentsOfficiels::cbDocumentDroitImageClick);
}

// The image is enabled only while its document is to be printed; the two slots below do the same
// for theirs.
void TPagePreInscriptionDocumentsOfficiels::cbFicheSignaletiqueClick()
{
    imgFicheSignaletique->setEnabled(cbFicheSignaletique->isChecked());
}

void TPagePreInscriptionDocumentsOfficiels::cbDocumentChoixLangueClick()
{
    imgChoixLangue->setEnabled(cbDocumentChoixLangue->isChecked());
}

void TPagePreInscriptionDocumentsOfficiels::cbDocumentDroitImageClick()
{
    imgDroitImage->setEnabled(cbDocumentDroitImage->isChecked());
}

// Unticking the boxes is enough: the three slots disable the images of those that were ticked.
void TPagePreInscriptionDocumentsOfficiels::Efface()
{
    for (QCheckBox *c : {cbFicheSignaletique, cbDocumentChoixLangue, cbDocumentDroitImage})
        c->setChecked(false);
}

// Writes the three official documents whether ticked or not, so an earlier true in choix is
// replaced when a box has been unticked since.
void TPagePreInscriptionDocumentsOfficiels::AjouteChoix(TChoixDocumentsPreInscription &choix) const
{
    choix.FicheSignaletique = cbFicheSignaletique->isChecked();
    choix.ChoixLangue = cbDocumentChoixLangue->isChecked();
    choix.DroitImage = cbDocumentDroitImage->isChecked();
}
