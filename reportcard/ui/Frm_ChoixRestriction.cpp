/*
 * Runs a modal dialog that edits five restriction entries through six form-section boxes and a
 * five-row grid. The grid holds the result: ticking a box writes a row whose text is
 * kRestrictionToutes, unticking it blanks that row, and validation reads only the rows.
 * SetRestrictions replays stored whole-form entries through the same FormeSectionClick that a
 * user's click reaches, which keeps boxes and rows in step. m_restrictions holds the loaded values
 * until btnValiderClick has had the rows checked and rewrites it.
 */
#include "reportcard/ui/Frm_ChoixRestriction.h"

#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "core/ui/InputControls.h"
#include "core/ui/StringGrid.h"
#include "reportcard/DecisionsFinAnnee.h"
#include "reportcard/ui/ComboChoixDecision.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Column keys shared by addColumn and the Colonne methods. The text column is registered under
// "orientation", and cells are reached through these keys, not through fixed positions.
const QString kKindRestrictionTexte = QStringLiteral("orientation");
const QString kKindRestrictionForme = QStringLiteral("forme");
const QString kKindRestrictionSection = QStringLiteral("section");

} // namespace

TFrmChoixRestriction::TFrmChoixRestriction(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmChoixRestriction"));
    setWindowTitle(QStringLiteral("AOB"));
    auto *principal = new QVBoxLayout(this);

    auto *titre = new QHBoxLayout;
    lblTitre = new QLabel(QStringLiteral("Restrictions à appliquer à "), this);
    lblTitre->setObjectName(QStringLiteral("lblTitre"));
    lblEleve = new QLabel(this);
    lblEleve->setObjectName(QStringLiteral("lblEleve"));
    QFont gras = lblTitre->font();
    gras.setBold(true);
    lblTitre->setFont(gras);
    lblEleve->setFont(gras);
    titre->addWidget(lblTitre);
    titre->addWidget(lblEleve, 1);
    principal->addLayout(titre);

    lblFormesSections = new QLabel(
        QStringLiteral(
            "L'élève peut être admis dans l'année supérieure, à l'exclusion des formes et sections:"),
        this);
    lblFormesSections->setObjectName(QStringLiteral("lblFormesSections"));
    principal->addWidget(lblFormesSections);
    auto *cases = new QGridLayout;
    for (int i = 0; i < 6; ++i) {
        // Form-section codes run from 1 to 6 while the array runs from 0 to 5, so code 4 is box 3
        // and lands at row 0, column 1 of the layout.
        const int code = i + 1;
        cbFormeSection[i] = new QCheckBox(NomFormeSection(code), this);
        cbFormeSection[i]->setObjectName(QStringLiteral("cbFormeSection%1").arg(code));
        // Transition forms in the first column, qualification in the second.
        cases->addWidget(cbFormeSection[i], i % 3, i / 3);
        // clicked fires for user actions only, not for setChecked. Code that ticks a box must
        // therefore call FormeSectionClick itself, and resetting a box inside that method does not
        // call it again. With toggled, both places would run it twice.
        connect(cbFormeSection[i], &QCheckBox::clicked, this,
                [this, code](bool coche) { FormeSectionClick(code, coche); });
    }
    principal->addLayout(cases);

    lblRestrictions = new QLabel(
        QStringLiteral("Les restrictions sur les cours ou sur les orientations peuvent être indiquées ici :"),
        this);
    lblRestrictions->setObjectName(QStringLiteral("lblRestrictions"));
    principal->addWidget(lblRestrictions);

    // Five rows, one per entry of the restriction array; the number stays fixed, so blank rows are
    // the free places that ticking a box can take.
    grdRestriction = new TStringGrid(5, 0, this);
    grdRestriction->setObjectName(QStringLiteral("grdRestriction"));
    grdRestriction->verticalHeader()->hide();
    const int texte =
        grdRestriction->addColumn(kKindRestrictionTexte, QStringLiteral("Orientations d'études"), 241);
    const int forme =
        grdRestriction->addColumn(kKindRestrictionForme, QStringLiteral("Forme d'enseignement"), 121);
    const int section = grdRestriction->addColumn(kKindRestrictionSection, QStringLiteral("Section"), 100);
    grdRestriction->setColumnAlignment(forme, Qt::AlignCenter);
    grdRestriction->setColumnAlignment(section, Qt::AlignCenter);
    grdRestriction->setItemDelegateForColumn(
        forme, new TComboChoixDecision(
                   grdRestriction, [](int) { return FormesEnseignementChoix(); }, false));
    grdRestriction->setItemDelegateForColumn(section,
                                             new TComboChoixDecision(
                                                 grdRestriction, [](int) { return SectionsChoix(); }, false));
    // A whole form-section is changed through its box, never in the grid.
    grdRestriction->setCellAttributesCallback([this, texte](int row, int, TCellAttributes &a) {
        if (grdRestriction->cellText(row, texte) == kRestrictionToutes)
            a.readOnly = true;
    });
    grdRestriction->setCommitHandler(
        [this](int row, int column, QString &valeur) { return CommitRestriction(row, column, valeur); });
    grdRestriction->setMinimumWidth(241 + 121 + 100 + 4);
    // Room for the header and the five rows plus 4 pixels, so that the whole list shows without
    // scrolling at the default row height.
    grdRestriction->setMinimumHeight(grdRestriction->horizontalHeader()->sizeHint().height() +
                                     5 * grdRestriction->verticalHeader()->defaultSectionSize() + 4);
    principal->addWidget(grdRestriction, 1);

    auto *boutons = ValiderAnnulerButtons(this, btnValider, btnAnnuler);
    principal->addLayout(boutons);
    connect(btnValider, &QPushButton::clicked, this, &TFrmChoixRestriction::btnValiderClick);
    connect(btnAnnuler, &QPushButton::clicked, this, &TFrmChoixRestriction::btnAnnulerClick);
}

int TFrmChoixRestriction::ColonneTexte() const
{
    return grdRestriction->findColumn(kKindRestrictionTexte);
}
int TFrmChoixRestriction::ColonneForme() const
{
    return grdRestriction->findColumn(kKindRestrictionForme);
}
int TFrmChoixRestriction::ColonneSection() const
{
    return grdRestriction->findColumn(kKindRestrictionSection);
}

QList<TLigneChoixDecision> TFrmChoixRestriction::Lignes() const
{
    QList<TLigneChoixDecision> lignes;
    for (int r = 0; r < grdRestriction->rowCount(); ++r)
        lignes.append({grdRestriction->cellText(r, ColonneTexte()),
                       grdRestriction->cellText(r, ColonneForme()),
                       grdRestriction->cellText(r, ColonneSection())});
    return lignes;
}

// A row is free only when its three cells are empty; a form or section chosen without a text
// already counts as in use.
bool TFrmChoixRestriction::LigneVide(int row) const
{
    return grdRestriction->cellText(row, ColonneTexte()).isEmpty() &&
           grdRestriction->cellText(row, ColonneForme()).isEmpty() &&
           grdRestriction->cellText(row, ColonneSection()).isEmpty();
}

// Splits the form-section code into the two displayed cells. An empty text with code 0 is how a
// row is blanked.
void TFrmChoixRestriction::EcritLigne(int row, const QString &texte, int formeSection)
{
    grdRestriction->setCellText(row, ColonneTexte(), texte);
    grdRestriction->setCellText(row, ColonneForme(), FormeDeFormeSection(formeSection));
    grdRestriction->setCellText(row, ColonneSection(), SectionDeFormeSection(formeSection));
}

// Grid and boxes are cleared before loading because FormeSectionClick looks for free rows and a
// box still ticked would make its entry be skipped. A whole-form entry goes to the first blank
// row, not to its own index: with entry 0 empty and entry 1 a whole form, it is shown in row 0.
// That row is never below the entry's own index, so ordinary entries loaded later at their index
// do not overwrite it.
void TFrmChoixRestriction::SetRestrictions(const TRestriction (&restrictions)[5], const QString &nomEleve)
{
    for (int i = 0; i < 5; ++i)
        m_restrictions[i] = restrictions[i];
    lblEleve->setText(nomEleve);
    grdRestriction->clearCells();
    for (QCheckBox *c : cbFormeSection)
        c->setChecked(false);
    for (int i = 0; i < 5; ++i) {
        const TRestriction &r = m_restrictions[i];
        if (r.Texte == kRestrictionToutes) {
            // Ticking the box writes its row; a box already ticked adds none.
            if (r.FormeSection >= 1 && r.FormeSection <= 6 &&
                !cbFormeSection[r.FormeSection - 1]->isChecked()) {
                // setChecked only changes the box; the call after it writes the row.
                cbFormeSection[r.FormeSection - 1]->setChecked(true);
                FormeSectionClick(r.FormeSection, true);
            }
        } else if (!r.Texte.isEmpty() || r.FormeSection != 0) {
            EcritLigne(i, r.Texte, r.FormeSection);
        }
    }
}

void TFrmChoixRestriction::GetRestrictions(TRestriction (&restrictions)[5]) const
{
    for (int i = 0; i < 5; ++i)
        restrictions[i] = m_restrictions[i];
}

int TFrmChoixRestriction::ShowModal()
{
    return ::ShowModal(*this);
}

bool TFrmChoixRestriction::Choisit(TRestriction (&restrictions)[5], const QString &nomEleve, QWidget *parent)
{
    TFrmChoixRestriction dlg(parent);
    // The dialog works on its own copy, so returning false leaves the caller's array as it was.
    dlg.SetRestrictions(restrictions, nomEleve);
    if (dlg.ShowModal() != QDialog::Accepted)
        return false;
    dlg.GetRestrictions(restrictions);
    return true;
}

// Brings the grid in line with a box whose state has already changed; coche is the new state.
void TFrmChoixRestriction::FormeSectionClick(int formeSection, bool coche)
{
    QCheckBox *box = cbFormeSection[formeSection - 1];
    const QString forme = FormeDeFormeSection(formeSection);
    const QString section = SectionDeFormeSection(formeSection);
    if (coche) {
        // Stays true only if every row has a text, in which case there is no place left for
        // another restriction.
        bool pleine = true;
        for (int r = 0; r < grdRestriction->rowCount() && pleine; ++r)
            pleine = !grdRestriction->cellText(r, ColonneTexte()).isEmpty();
        if (pleine) {
            // The click has already ticked the box, so it is put back; otherwise it would show an
            // exclusion that no row carries.
            box->setChecked(false);
            return;
        }
        for (int r = 0; r < grdRestriction->rowCount(); ++r)
            if (LigneVide(r)) {
                EcritLigne(r, kRestrictionToutes, formeSection);
                return;
            }
        return;
    }
    // The text, form and section must all match, so unticking one box leaves the rows of the other
    // boxes and the typed restrictions alone. The other rows are not moved up, and the blanked one
    // can be reused by the next tick.
    for (int r = 0; r < grdRestriction->rowCount(); ++r)
        if (grdRestriction->cellText(r, ColonneTexte()) == kRestrictionToutes &&
            grdRestriction->cellText(r, ColonneForme()) == forme &&
            grdRestriction->cellText(r, ColonneSection()) == section)
            EcritLigne(r, QString(), 0);
}

bool TFrmChoixRestriction::CommitRestriction(int row, int column, QString &texte)
{
    // The text goes by reference from the grid's handler to CommitFormeSection, which also gets
    // the positions of the form and section columns because it handles the two as a pair.
    return CommitFormeSection(grdRestriction, row, column, ColonneForme(), ColonneSection(), texte);
}

void TFrmChoixRestriction::btnValiderClick()
{
    // The boxes are not read here: a ticked one counts through the row it wrote.
    const QList<TLigneChoixDecision> lignes = Lignes();
    const TLigneAComplete manque = VerifieLignesRestriction(lignes);
    if (manque.ligne >= 0) {
        const int colonne = manque.cellule == TCelluleChoix::Forme     ? ColonneForme()
                            : manque.cellule == TCelluleChoix::Section ? ColonneSection()
                                                                       : ColonneTexte();
        // Makes the incomplete cell current before the message, so the user returns to the place
        // to fill in; the dialog stays open and m_restrictions is not touched.
        grdRestriction->setCurrentCell(manque.ligne, colonne);
        ShowMessage(kMessageLigneRestriction);
        return;
    }
    // Filled before accept, because Choisit reads m_restrictions once the modal loop has ended.
    RemplitChoixDecision(lignes, m_restrictions);
    accept();
}

void TFrmChoixRestriction::btnAnnulerClick()
{
    reject();
}
