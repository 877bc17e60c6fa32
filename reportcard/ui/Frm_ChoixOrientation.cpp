/*
 * Runs a modal dialog that edits up to five orientation entries as grid rows of study, form and
 * section. SetOrientations copies the caller's array into m_orientations and fills the grid; from
 * then on edits live only in the cells. Validation reads the cells back through Lignes, has them
 * checked, and rewrites m_orientations just before accepting, so GetOrientations still gives the
 * loaded values after a cancel. The choices for the study cell depend on the form and section in
 * the same row and are looked up in the option list loaded with the dialog.
 */
#include "reportcard/ui/Frm_ChoixOrientation.h"

#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "core/ui/InputControls.h"
#include "core/ui/StringGrid.h"
#include "organisation/Class_CadreWBE.h"
#include "reportcard/ui/ComboChoixDecision.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Keys under which the columns are registered and later found by findColumn, so the code does not
// depend on column positions. The same constant must serve both addColumn and the matching Colonne
// method.
const QString kKindOrientationForme = QStringLiteral("forme");
const QString kKindOrientationSection = QStringLiteral("section");
const QString kKindOrientationEtude = QStringLiteral("orientation");

} // namespace

TFrmChoixOrientation::TFrmChoixOrientation(QWidget *parent)
    : QDialog(parent), m_options(std::make_unique<TListeOption>())
{
    setObjectName(QStringLiteral("FrmChoixOrientation"));
    setWindowTitle(QStringLiteral("ARéO"));
    auto *principal = new QVBoxLayout(this);

    auto *titre = new QHBoxLayout;
    lblTitre = new QLabel(QStringLiteral("Choix d'orientation proposé à "), this);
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

    lblOrientation = new QLabel(
        QStringLiteral(
            "L'élève est orienté en 4e année dans les formes, sections et orientation suivantes :"),
        this);
    lblOrientation->setObjectName(QStringLiteral("lblOrientation"));
    principal->addWidget(lblOrientation);

    // Starts with one row and no columns. addColumn returns the index that the alignments and
    // delegates below need, so the columns have to be added first.
    grdOrientation = new TStringGrid(1, 0, this);
    grdOrientation->setObjectName(QStringLiteral("grdOrientation"));
    grdOrientation->verticalHeader()->hide();
    const int forme =
        grdOrientation->addColumn(kKindOrientationForme, QStringLiteral("Forme d'enseignement"), 121);
    const int section = grdOrientation->addColumn(kKindOrientationSection, QStringLiteral("Section"), 100);
    const int etude =
        grdOrientation->addColumn(kKindOrientationEtude, QStringLiteral("Orientations d'études"), 241);
    grdOrientation->setColumnAlignment(forme, Qt::AlignCenter);
    grdOrientation->setColumnAlignment(section, Qt::AlignCenter);
    grdOrientation->setItemDelegateForColumn(
        forme, new TComboChoixDecision(
                   grdOrientation, [](int) { return FormesEnseignementChoix(); }, false));
    grdOrientation->setItemDelegateForColumn(section,
                                             new TComboChoixDecision(
                                                 grdOrientation, [](int) { return SectionsChoix(); }, false));
    // Unlike the two fixed lists above, this one is computed from the row passed in, so two rows
    // with different forms can offer different studies.
    grdOrientation->setItemDelegateForColumn(
        etude, new TComboChoixDecision(
                   grdOrientation, [this](int row) { return OptionsOrientation(row); }, true, 12));
    grdOrientation->setCommitHandler(
        [this](int row, int column, QString &valeur) { return CommitOrientation(row, column, valeur); });
    // The three column widths plus 4 pixels, 466 in all; a changed column width must be changed
    // here too.
    grdOrientation->setMinimumWidth(121 + 100 + 241 + 4);
    principal->addWidget(grdOrientation, 1);

    // Sets both button pointers, so the connections have to come after it.
    auto *boutons = ValiderAnnulerButtons(this, btnValider, btnAnnuler);
    principal->addLayout(boutons);
    connect(btnValider, &QPushButton::clicked, this, &TFrmChoixOrientation::btnValiderClick);
    connect(btnAnnuler, &QPushButton::clicked, this, &TFrmChoixOrientation::btnAnnulerClick);
}

// Defined here because the header only forward-declares TListeOption, and unique_ptr needs the
// complete type to delete it.
TFrmChoixOrientation::~TFrmChoixOrientation() = default;

int TFrmChoixOrientation::ColonneForme() const
{
    return grdOrientation->findColumn(kKindOrientationForme);
}
int TFrmChoixOrientation::ColonneSection() const
{
    return grdOrientation->findColumn(kKindOrientationSection);
}
int TFrmChoixOrientation::ColonneOrientation() const
{
    return grdOrientation->findColumn(kKindOrientationEtude);
}

QList<TLigneChoixDecision> TFrmChoixOrientation::Lignes() const
{
    QList<TLigneChoixDecision> lignes;
    // The order is study, form, section, which differs from the grid's column order of form,
    // section, study.
    for (int r = 0; r < grdOrientation->rowCount(); ++r)
        lignes.append({grdOrientation->cellText(r, ColonneOrientation()),
                       grdOrientation->cellText(r, ColonneForme()),
                       grdOrientation->cellText(r, ColonneSection())});
    return lignes;
}

QStringList TFrmChoixOrientation::OptionsOrientation(int row) const
{
    const QString code = CodeEtudeOrientation(grdOrientation->cellText(row, ColonneForme()),
                                              grdOrientation->cellText(row, ColonneSection()));
    QStringList libelles;
    // Without a study code for the row's form and section there is nothing to look up, and the
    // cell offers an empty list.
    if (code.isEmpty())
        return libelles;
    TOptionLines lignes;
    m_options->FillByCodeEtude(code, lignes);
    for (const auto &l : lignes)
        libelles.append(l.first);
    // Compares without regard to case in the user's locale; labels equal that way are ordered by
    // their exact text, which keeps the result the same from one call to the next.
    std::sort(libelles.begin(), libelles.end(), [](const QString &a, const QString &b) {
        const int c = QString::localeAwareCompare(a.toLower(), b.toLower());
        return c != 0 ? c < 0 : a < b;
    });
    return libelles;
}

void TFrmChoixOrientation::SetOrientations(const TRestriction (&orientations)[5], const QString &nomEleve)
{
    // Index of the last entry holding a text or a form-section code. It starts at 0 so that an
    // empty array still gives one entry row; with entries 0 and 2 filled it ends at 2, giving
    // three rows with a blank one between, and each entry keeps its index.
    int dernier = 0;
    for (int i = 0; i < 5; ++i) {
        m_orientations[i] = orientations[i];
        if (!orientations[i].Texte.isEmpty() || orientations[i].FormeSection != 0)
            dernier = i;
    }
    lblEleve->setText(nomEleve);
    grdOrientation->clearCells();
    grdOrientation->setRowCount(dernier + 1);
    for (int i = 0; i <= dernier; ++i) {
        grdOrientation->setCellText(i, ColonneOrientation(), m_orientations[i].Texte);
        grdOrientation->setCellText(i, ColonneForme(), FormeDeFormeSection(m_orientations[i].FormeSection));
        grdOrientation->setCellText(i, ColonneSection(),
                                    SectionDeFormeSection(m_orientations[i].FormeSection));
    }
}

void TFrmChoixOrientation::GetOrientations(TRestriction (&orientations)[5]) const
{
    for (int i = 0; i < 5; ++i)
        orientations[i] = m_orientations[i];
}

int TFrmChoixOrientation::ShowModal()
{
    // The leading :: selects the free function; without it the name would resolve to this member,
    // which takes no argument.
    return ::ShowModal(*this);
}

bool TFrmChoixOrientation::Choisit(TRestriction (&orientations)[5], const QString &nomEleve, QWidget *parent)
{
    TFrmChoixOrientation dlg(parent);
    dlg.SetOrientations(orientations, nomEleve);
    if (dlg.ShowModal() != QDialog::Accepted)
        return false;
    dlg.GetOrientations(orientations);
    return true;
}

bool TFrmChoixOrientation::CommitOrientation(int row, int column, QString &texte)
{
    return CommitFormeSection(grdOrientation, row, column, ColonneForme(), ColonneSection(), texte);
}

void TFrmChoixOrientation::btnValiderClick()
{
    const QList<TLigneChoixDecision> lignes = Lignes();
    // A negative ligne means no row was refused. Otherwise the cell to complete becomes current
    // before the message is shown, and the dialog stays open with m_orientations unchanged.
    const TLigneAComplete manque = VerifieLignesOrientation(lignes);
    if (manque.ligne >= 0) {
        const int colonne = manque.cellule == TCelluleChoix::Forme     ? ColonneForme()
                            : manque.cellule == TCelluleChoix::Section ? ColonneSection()
                                                                       : ColonneOrientation();
        grdOrientation->setCurrentCell(manque.ligne, colonne);
        ShowMessage(kMessageLigneRestriction);
        return;
    }
    // Must precede accept, since Choisit copies m_orientations as soon as ShowModal returns.
    RemplitChoixDecision(lignes, m_orientations);
    accept();
}

void TFrmChoixOrientation::btnAnnulerClick()
{
    reject();
}
