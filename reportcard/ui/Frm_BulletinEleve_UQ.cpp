// The "Evaluations" tab of the qualification-unit models: a column per unit
// of the pupil's grouped option, a row per training year and period.

#include "reportcard/ui/Frm_BulletinEleve.h"

#include "core/BulletinModelFamilies.h"
#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "core/ui/StringGrid.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_EvaluationsPVE.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "reportcard/UnitesQualification.h"
#include "reportcard/VariablesBulletin.h"
#include "reportcard/ui/Frm_ChoixOptionPEQ.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

namespace {

// Cells carry a raw pointer they do not own under this role: a TDetailUAA in row 0, a TEleveUAA in
// the result rows. The role does not record which, so the row decides the type to ask for.
constexpr int kRoleObjetUQ = Qt::UserRole;
const QColor kLavandeUQ(0xCC, 0xCC, 0xFF);
const QColor kBleuVioletUQ(0x99, 0x99, 0xFF);
const QColor kVertUQ(0xD7, 0xFF, 0xD7);
const QColor kRougeUQ(0xFF, 0x66, 0x7D);
const QColor kOrangeUQ(0xFF, 0xCF, 0xBF);
const QColor kGrisCodeUQ(0x60, 0x60, 0x60);
const QColor kGrisResultatUQ(0x38, 0x38, 0x38);

// T must be the type that was stored at that place: the pointer went through void *, so a wrong T
// is not detected. A cell without object, such as those of column 0, gives nullptr.
template <class T> T *ObjetCelluleUQ(const TStringGrid *grille, int row, int col)
{
    // AfficheDetailUnitesQualification passes currentColumn() on unchecked, which is -1 when the
    // grid has no current cell; such positions count as cells without object.
    if (row < 0 || col < 0 || row >= grille->rowCount() || col >= grille->columnCount())
        return nullptr;
    return static_cast<T *>(grille->cellData(row, col, kRoleObjetUQ).value<void *>());
}

void PoseObjetUQ(TStringGrid *grille, int row, int col, void *objet)
{
    // A null object is stored as an empty QVariant, which reads back as nullptr and also wipes an
    // object left from before.
    grille->setCellData(row, col, kRoleObjetUQ, objet ? QVariant::fromValue(objet) : QVariant());
}

int AnneeFenetreUQ(const TEcole *ecole)
{
    return ecole ? ecole->AnneeScolaire : GlobalParams.ANNEE;
}

} // namespace

void TFrmBulletinEleve::ConnecteUnitesQualification()
{
    auto *l = qobject_cast<QVBoxLayout *>(PanComplementInfoEvaluation->layout());
    const auto libelle = [this, l](const char *nom) {
        auto *label = new QLabel(PanComplementInfoEvaluation);
        label->setObjectName(QString::fromLatin1(nom));
        label->setWordWrap(true);
        if (l)
            l->addWidget(label);
        return label;
    };
    lblUQ = libelle("lblUQ");
    QFont gras = lblUQ->font();
    gras.setBold(true);
    lblUQ->setFont(gras);
    lblUAA = libelle("lblUAA");
    lblOption = libelle("lblOption");
    lblProfil = libelle("lblProfil");
    if (l)
        l->addStretch(1);

    PopEvaluationPEQ = new QMenu(this);
    PopEvaluationPEQ->setObjectName(QStringLiteral("PopEvaluationPEQ"));
    mnuModifierUQ = PopEvaluationPEQ->addAction(QStringLiteral("Modifier les unités de qualification"));
    mnuModifierUQ->setObjectName(QStringLiteral("mnuModifierUQ"));
    connect(mnuModifierUQ, &QAction::triggered, this, &TFrmBulletinEleve::mnuModifierUQClick);
    grdEvaluation->setContextMenuPolicy(Qt::CustomContextMenu);
    // The state of the menu is worked out at each opening, before the popup shows, because another
    // report card may be displayed since the last time. The position arrives in viewport
    // coordinates, hence the viewport's mapToGlobal.
    connect(grdEvaluation, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        PopEvaluationPEQPopup();
        PopEvaluationPEQ->popup(grdEvaluation->viewport()->mapToGlobal(p));
    });
}

void TFrmBulletinEleve::PopEvaluationPEQPopup()
{
    TModeleBulletin *modele = BulletinAffiche ? BulletinAffiche->GetModeleBulletin() : nullptr;
    mnuModifierUQ->setEnabled(modele && IsBulletinModelSetB(modele->Id));
}

void TFrmBulletinEleve::mnuModifierUQClick()
{
    TEleve *eleve = EleveCourant;
    if (!eleve)
        return;
    TFrmChoixOptionPEQ dialogue(this);
    dialogue.InitOption(eleve->GetGrille(), nullptr, eleve->GetEtude().FlgArticle45, CodeOptionEleve(eleve),
                        Ecole);
    if (dialogue.ShowModal() == TFrmChoixOptionPEQ::kOK)
        AfficheVueUnitesQualification(eleve);
}

// Entry point for the whole view. The info panel is hidden first, since AfficheUnitesQualification
// shows it again only when it gets through to its end. One column or none left by that call means
// there are no units to show: no rows are then loaded and the grid is hidden.
void TFrmBulletinEleve::AfficheVueUnitesQualification(TEleve *eleve)
{
    PanComplementInfoEvaluation->hide();
    AfficheUnitesQualification(eleve);
    if (m_grilleUQ && grdEvaluation->columnCount() > 1)
        RemplitLignesUnitesQualification(eleve);
    grdEvaluation->setVisible(grdEvaluation->columnCount() > 1);
}

// Resets the grid, then builds a label column and one column per unit. A return without units
// leaves at most column 0, which AfficheVueUnitesQualification reads as nothing to show. The modal
// dialogs run outside beginUpdate and endUpdate, so the grid is not left frozen behind them.
void TFrmBulletinEleve::AfficheUnitesQualification(TEleve *eleve)
{
    TStringGrid *g = grdEvaluation;
    m_dispositionEpreuves = 0;
    m_grilleUQ = true;
    m_premiereLigneEvaluation = 1;
    g->beginUpdate();
    StyleGrilleSaisie(g);
    g->clearCells();
    g->setColumnCount(0);
    g->setRowCount(1);
    g->setColumnCount(1);
    g->endUpdate();
    // The cells no longer point at them.
    m_lignesUQ.reset();
    if (!eleve)
        return;

    TGrille *grille = eleve->GetGrille();
    const tEtudeEleve etude = eleve->GetEtude();
    const bool article45 = etude.FlgArticle45;
    QString code = CodeOptionEleve(eleve);
    // No option is recorded yet: the dialog receives the profiles found for the class and its type
    // of teaching. Without a school list or a class, that list stays empty.
    if (code.isEmpty()) {
        TListeTextesUAA profils;
        if (TListeUAA *liste = Ecole ? Ecole->GetListeUAA() : nullptr; liste && eleve->Classe)
            liste->FillListeByTypeEtude(int(eleve->Classe->TypeEnseignement), eleve->Classe->ClasseCode, true,
                                        profils);
        TFrmChoixOptionPEQ dialogue(this);
        dialogue.InitOption(grille, &profils, article45, QString(), Ecole);
        if (dialogue.ShowModal() != TFrmChoixOptionPEQ::kOK) {
            g->setColumnCount(0);
            g->setRowCount(0);
            g->hide();
            return;
        }
        code = CodeOptionEleve(eleve);
    }

    QList<TDetailUAA *> unites = UnitesOptionEleve(eleve, code);
    if (article45 && etude.CEFA_ANNEE_DEGRE == 0) {
        ShowWarning(MessageArticle45SansFormation(eleve));
        return;
    }
    if (unites.isEmpty()) {
        TFrmChoixOptionPEQ dialogue(this);
        dialogue.InitOption(grille, nullptr, article45, code, Ecole);
        const bool ok = dialogue.ShowModal() == TFrmChoixOptionPEQ::kOK;
        // Built again only when units now exist: an OK without unit would
        // otherwise ask again and again.
        if (ok && !UnitesOptionEleve(eleve, CodeOptionEleve(eleve)).isEmpty()) {
            AfficheUnitesQualification(eleve);
            g->setVisible(g->columnCount() > 1);
        }
        return;
    }

    g->beginUpdate();
    g->horizontalHeader()->setMinimumHeight(36);
    g->setHeaderText(0, QString());
    g->setColumnWidth(0, 180);
    g->setColumnReadOnly(0, true);
    g->setColumnTitleColour(0, kLavandeUQ);
    g->setColumnTitleRaised(0, true);
    g->setColumnTitleAlignment(0, Qt::AlignCenter);
    g->setColumnAlignment(0, Qt::AlignLeft | Qt::AlignVCenter);
    // Unit u goes to column u + 1, so 3 units make 4 columns, numbered 0 to 3.
    g->setColumnCount(1 + int(unites.size()));
    for (int u = 0; u < unites.size(); ++u) {
        const int c = u + 1;
        TDetailUAA *unite = unites.at(u);
        g->setHeaderText(c, QStringLiteral("UQ \n") + QString::number(unite->NUM_UUA));
        g->setColumnWidth(c, 60);
        g->setColumnTitleColour(c, kLavandeUQ);
        g->setColumnTitleRaised(c, true);
        g->setColumnTitleAlignment(c, Qt::AlignCenter);
        g->setColumnAlignment(c, Qt::AlignCenter);
        g->setColumnReadOnly(c, false);
        g->setCellText(0, c, unite->FLG_INTERNE ? unite->ABREVIATION_UQ : unite->PROFIL_FORMATION);
        // Row 0 links a column to its unit: RemplitLignesUnitesQualification and
        // AfficheDetailUnitesQualification both read it back from here.
        PoseObjetUQ(g, 0, c, unite);
    }
    for (int c = 0; c < g->columnCount(); ++c)
        g->setCellFlags(0, c, Qt::ItemIsEnabled);
    g->endUpdate();
    PanComplementInfoEvaluation->show();
}

// Expects the columns built by AfficheUnitesQualification. The units are read back from row 0 in
// column order, so that result u of a line belongs in column u + 1. m_lignesUQ keeps the lines
// alive, as the cells point at their results and EncodeResultatUQ needs them to store an entry.
void TFrmBulletinEleve::RemplitLignesUnitesQualification(TEleve *eleve)
{
    TStringGrid *g = grdEvaluation;
    QList<TDetailUAA *> unites;
    for (int c = 1; c < g->columnCount(); ++c)
        unites << ObjetCelluleUQ<TDetailUAA>(g, 0, c);
    m_lignesUQ = std::make_unique<TLignesGrilleUAA>(AjouteLignesGrilleUAA(eleve, unites));
    // The lines go below the unit row: with 1 row already there and 6 lines, the grid grows to 7
    // rows and the lines take rows 1 to 6.
    const int premiere = g->rowCount();
    m_premiereLigneEvaluation = premiere;
    g->beginUpdate();
    g->setRowCount(premiere + int(m_lignesUQ->Lignes.size()));
    for (int i = 0; i < m_lignesUQ->Lignes.size(); ++i) {
        const TLigneGrilleUAA &ligne = m_lignesUQ->Lignes.at(i);
        const int r = premiere + i;
        g->setCellText(r, 0, ligne.Libelle);
        g->setCellFlags(r, 0, Qt::ItemIsEnabled);
        for (int u = 0; u < ligne.Resultats.size(); ++u) {
            g->setCellText(r, u + 1, ligne.Resultat(u));
            PoseObjetUQ(g, r, u + 1, ligne.Resultats.at(u));
        }
    }
    g->endUpdate();
    if (g->rowCount() > premiere && g->columnCount() > 1)
        g->setCurrentCell(premiere, 1);
    AfficheDetailUnitesQualification();
}

// Row 0 and column 0 return early, so the colouring by result touches result cells only.
void TFrmBulletinEleve::AttributsUnitesQualification(int row, int col, TCellAttributes &a) const
{
    a.font.setBold(false);
    if (row == 0) {
        if (col == 0) {
            a.background = kLavandeUQ;
            a.foreground = Qt::black;
            a.raised = true;
        } else {
            a.foreground = kGrisCodeUQ;
        }
        a.alignment = col == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter;
        return;
    }
    if (col == 0) {
        a.background = kBleuVioletUQ;
        a.foreground = Qt::white;
        return;
    }
    a.font.setBold(true);
    a.foreground = kGrisResultatUQ;
    a.alignment = Qt::AlignCenter;
    // The colour follows the displayed text, not the linked result, and the match is exact: V, NV
    // and ECA have a colour, while an empty cell or other text stays white.
    const QString t = grdEvaluation->cellText(row, col);
    if (t == QLatin1String("V"))
        a.background = kVertUQ;
    else if (t == QLatin1String("NV"))
        a.background = kRougeUQ;
    else if (t == QLatin1String("ECA"))
        a.background = kOrangeUQ;
    else
        a.background = Qt::white;
}

void TFrmBulletinEleve::AfficheDetailUnitesQualification()
{
    if (!lblUQ)
        return;
    // Only the column counts, whatever the current row. Column 0 holds no unit, so selecting it
    // empties the labels.
    const TDetailUAA *u = ObjetCelluleUQ<TDetailUAA>(grdEvaluation, 0, grdEvaluation->currentColumn());
    if (!u) {
        for (QLabel *l : {lblUQ, lblUAA, lblOption, lblProfil})
            l->clear();
        return;
    }
    lblUQ->setText(QStringLiteral("UQ N°") + QString::number(u->NUM_UUA));
    const QString uaa = u->GetLibelleUAA();
    lblUAA->setText(uaa.isEmpty() && u->FLG_INTERNE ? u->LIBELLE_UQ : uaa);
    // The unit's own option label wins; the pupil's official study label only fills in for an
    // empty one.
    lblOption->setText(!u->LIBELLE.isEmpty() || !EleveCourant ? u->LIBELLE
                                                              : EleveCourant->GetLibelleOfficielEtude());
    lblProfil->setText(u->PROFIL_FORMATION.isEmpty() ? QString()
                                                     : QStringLiteral("Profil : ") + u->PROFIL_FORMATION);
}

// Takes the text typed in a result cell and answers whether it is accepted. On acceptance texte is
// replaced by the validated form, which AttributsUnitesQualification then needs to match exactly
// to colour the cell.
bool TFrmBulletinEleve::EncodeResultatUQ(int col, int row, QString &texte)
{
    if (!EleveCourant || !m_lignesUQ || col < 1 || row < m_premiereLigneEvaluation)
        return false;
    TEleveUAA *resultat = ObjetCelluleUQ<TEleveUAA>(grdEvaluation, row, col);
    const int annee = AnneeFenetreUQ(Ecole);
    const TSaisieResultatUQ saisie = ValideResultatUQ(resultat, texte, annee);
    switch (saisie.etat) {
    case TSaisieResultatUQ::SansResultat:
    case TSaisieResultatUQ::AutreAnnee:
        ShowWarning(saisie.Message);
        return false;
    case TSaisieResultatUQ::Refuse:
        ShowInfo(saisie.Message);
        return false;
    case TSaisieResultatUQ::Accepte:
        break;
    }
    // An unchanged result is accepted before the right to modify is asked for, so retyping the
    // same value neither needs that right nor writes. The dereference relies on ValideResultatUQ
    // answering Accepte only for a cell that has a result.
    if (ResultatUQInchange(*resultat, saisie.Texte, annee)) {
        texte = saisie.Texte;
        return true;
    }
    TEleveUAAs *resultats = EleveCourant->GetUAAs();
    if (!resultats || !DroitModification())
        return false;
    QString erreur;
    if (!EnregistreResultatUQ(*resultats, *m_lignesUQ, resultat, saisie.Texte, annee, erreur)) {
        if (!erreur.isEmpty())
            ShowError(erreur);
        return false;
    }
    texte = saisie.Texte;
    return true;
}
