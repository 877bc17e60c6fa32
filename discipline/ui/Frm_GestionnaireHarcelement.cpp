/*
 * Puts up an example window around a grid of three invented reports and registers the shell
 * command that opens it. The constructor builds the widgets and leaves the grid without rows;
 * FormShow then copies the rows of SignalementsExemple into it, so the command has to call
 * FormShow after docking. While the grid paints, it asks for each cell's edge colours through a
 * callback that goes from grdEvaluationChangeCellBorders to BorduresCelluleHarcelement, and
 * BorduresHarcelement draws the answer. The button opens the report-writing form modally, and
 * nothing comes back from it to the grid.
 */
#include "discipline/ui/Frm_GestionnaireHarcelement.h"

#include "core/ConstantLists.h"
#include "core/base/ui/ModalRunner.h"
#include "core/ui/StringGrid.h"
#include "discipline/ui/Frm_AssistantHarcelement.h"
#include "discipline/ui/TitreFenetre.h"
#include "shell/Frm_Main.h"

#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Identifies this form to DockModuleForm in the command below.
constexpr int kTagHarcelement = 1228;

// The size is set in pixels, not points, so the text keeps its height against the pixel column
// widths set in the constructor, whatever the screen's logical resolution.
QFont PoliceHarcelement(bool gras)
{
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(11);
    f.setBold(gras);
    return f;
}

// One group of the example student file: caption, then label/value rows.
QGroupBox *GroupeFicheExemple(QWidget *parent, const QString &titre,
                              const QList<std::pair<QString, QString>> &lignes)
{
    // The value labels get the group box as parent, so they are deleted along with it.
    auto *g = new QGroupBox(titre, parent);
    auto *f = new QFormLayout(g);
    for (const auto &[libelle, valeur] : lignes)
        f->addRow(libelle, new QLabel(valeur, g));
    return g;
}

// An edge whose colour is invalid is left undrawn. QRect::right() and bottom() name the last pixel
// inside the rectangle, hence the + 1: for a cell with left 0 and width 105, right() is 104, and a
// Largeur of 2 fills pixels 103 and 104. Edges are painted right, bottom, left, so the later one
// covers the earlier where two meet in a corner.
void BorduresHarcelement(QPainter &p, const QRect &r, const TBorduresCellule &b)
{
    if (b.Droite.isValid())
        p.fillRect(QRect(r.right() - b.Largeur + 1, r.top(), b.Largeur, r.height()), b.Droite);
    if (b.Bas.isValid())
        p.fillRect(QRect(r.left(), r.bottom() - b.Largeur + 1, r.width(), b.Largeur), b.Bas);
    if (b.Gauche.isValid())
        p.fillRect(QRect(r.left(), r.top(), b.Largeur, r.height()), b.Gauche);
}

} // namespace

TFrmGestionnaireHarcelement::TFrmGestionnaireHarcelement(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmGestionnaireHarcelement"));
    setWindowTitle(QStringLiteral("Gestion du Harcèlement"));
    auto *racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    AjouteTitreFenetre(this, racine, QStringLiteral("Gestion du Harcèlement"));

    lblExempleFictif = new QLabel(
        QStringLiteral("Exemple fictif : les personnes et les signalements ci-dessous sont inventés, "
                       "rien n'est enregistré."),
        this);
    lblExempleFictif->setObjectName(QStringLiteral("lblExempleFictif"));
    lblExempleFictif->setStyleSheet(QStringLiteral("color: #B00000; font-weight: bold;"));
    racine->addWidget(lblExempleFictif);

    auto *corps = new QHBoxLayout;
    racine->addLayout(corps, 1);

    auto *fiche = new QVBoxLayout;
    auto *photo = new QLabel(QStringLiteral("Photo"), this);
    photo->setObjectName(QStringLiteral("imgPhoto"));
    photo->setFrameShape(QFrame::Box);
    photo->setAlignment(Qt::AlignCenter);
    photo->setFixedSize(90, 110);
    fiche->addWidget(photo);
    auto *nom = new QLabel(QStringLiteral("EXEMPLE Élève (fictif)"), this);
    nom->setFont(PoliceHarcelement(true));
    fiche->addWidget(nom);
    fiche->addWidget(
        GroupeFicheExemple(this, QStringLiteral("Données générales"),
                           {{QStringLiteral("Date de naissance :"), QStringLiteral("01/01/2010")},
                            {QStringLiteral("Age :"), QStringLiteral("14 ans")},
                            {QStringLiteral("GSM :"), QStringLiteral("0400 00 00 00")},
                            {QStringLiteral("E-mail :"), QStringLiteral("eleve@exemple.invalid")}}));
    fiche->addWidget(GroupeFicheExemple(this, QStringLiteral("Etudes en cours"),
                                        {{QStringLiteral("Classe :"), QStringLiteral("3A")}}));
    fiche->addWidget(
        GroupeFicheExemple(this, QStringLiteral("Personnes responsables"),
                           {{QStringLiteral("Responsable 1 :"), QStringLiteral("EXEMPLE Parent")},
                            {QStringLiteral("Téléphone :"), QStringLiteral("0400 00 00 01")},
                            {QStringLiteral("E-mail :"), QStringLiteral("responsable1@exemple.invalid")},
                            {QStringLiteral("Responsable 2 :"), QStringLiteral("MODELE Parent")},
                            {QStringLiteral("Téléphone :"), QStringLiteral("0400 00 00 02")},
                            {QStringLiteral("E-mail :"), QStringLiteral("responsable2@exemple.invalid")}}));
    // The 3 is literal text and is not counted from the rows that FormShow writes, so a change to
    // SignalementsExemple needs a change here too.
    lblSignalementsEnCours = new QLabel(QStringLiteral("Signalement en cours (3)"), this);
    lblSignalementsEnCours->setObjectName(QStringLiteral("lblSignalementsEnCours"));
    lblSignalementsEnCours->setFont(PoliceHarcelement(true));
    fiche->addWidget(lblSignalementsEnCours);
    fiche->addStretch();
    auto *panFiche = new QWidget(this);
    panFiche->setObjectName(QStringLiteral("panFicheEleve"));
    panFiche->setLayout(fiche);
    panFiche->setMaximumWidth(260);
    corps->addWidget(panFiche);

    auto *droite = new QVBoxLayout;
    auto *barre = new QHBoxLayout;
    BtnValiderActivite = new QToolButton(this);
    BtnValiderActivite->setObjectName(QStringLiteral("BtnValiderActivite"));
    BtnValiderActivite->setText(QStringLiteral("Ajouter une action"));
    BtnValiderActivite->setToolTip(QStringLiteral("Ajouter un compte rendu"));
    BtnValiderActivite->setToolButtonStyle(Qt::ToolButtonTextOnly);
    barre->addWidget(BtnValiderActivite);
    barre->addStretch();
    droite->addLayout(barre);

    // The column count, the header texts and the column numbers all come from this list; the
    // widths below follow its order by position.
    const QStringList colonnes = ColonnesHarcelement();
    grdEvaluation = new TStringGrid(0, int(colonnes.size()), this);
    grdEvaluation->setObjectName(QStringLiteral("grdEvaluation"));
    grdEvaluation->setHeaderTexts(colonnes);
    grdEvaluation->setFont(PoliceHarcelement(false));
    grdEvaluation->horizontalHeader()->setFont(PoliceHarcelement(true));
    grdEvaluation->setShowGrid(false);
    for (int c = 0; c < colonnes.size(); ++c) {
        grdEvaluation->setColumnTitleColour(c, QColor(0xF4, 0xF4, 0xF6));
        grdEvaluation->setColumnReadOnly(c, true);
    }
    // The loop stops at the shorter of the two lists, so a column added without a width keeps the
    // grid's default and a surplus width is ignored.
    const QList<int> largeurs = {105, 60, 75, 100, 115, 100, 140, 95};
    for (int c = 0; c < largeurs.size() && c < colonnes.size(); ++c)
        grdEvaluation->setColumnWidth(c, largeurs.at(c));
    grdEvaluation->verticalHeader()->hide();
    grdEvaluation->setColumnBold(0, true);
    grdEvaluation->setColumnForeground(0, QColor(0x60, 0x60, 0x60));
    // Runs while a cell is painted. The conversion has to stay here because
    // grdEvaluationChangeCellBorders counts the title row as row 0: the first data row, 0 for the
    // grid, is asked for as row 1.
    grdEvaluation->setCellOverlayCallback([this](QPainter &p, const QRect &r, int ligne, int colonne) {
        // The grid's data row 0 is the original's row 1.
        BorduresHarcelement(p, r, grdEvaluationChangeCellBorders(ligne + 1, colonne));
    });
    droite->addWidget(grdEvaluation, 1);
    corps->addLayout(droite, 1);

    connect(BtnValiderActivite, &QToolButton::clicked, this, [this] { BtnValiderActiviteClick(); });
}

// Sizes the grid before writing the cells. Each call writes the same rows over the previous ones,
// so calling it again adds nothing.
void TFrmGestionnaireHarcelement::FormShow()
{
    const QList<QStringList> lignes = SignalementsExemple();
    grdEvaluation->setRowCount(int(lignes.size()));
    for (int r = 0; r < lignes.size(); ++r)
        for (int c = 0; c < lignes.at(r).size(); ++c)
            grdEvaluation->setCellText(r, c, lignes.at(r).at(c));
}

TBorduresCellule TFrmGestionnaireHarcelement::grdEvaluationChangeCellBorders(int ligne, int colonne) const
{
    return BorduresCelluleHarcelement(ligne, colonne);
}

// The form lives on the stack and is destroyed when the modal run ends. Its result is not read, so
// this window stays as it was.
void TFrmGestionnaireHarcelement::BtnValiderActiviteClick()
{
    TFrmAssistantHarcelement assistant(this);
    ShowModal(assistant);
}

void InstallGestionnaireHarcelementCommand()
{
    TModuleCommand c;
    c.Module = int(ModulesDroits.indexOf(QStringLiteral("Discipline")));
    c.ObjectName = QStringLiteral("btnGestionHarcelement");
    c.Caption = QStringLiteral("Gestion du harcèlement scolaire");
    // The print button mode is set before docking, so it applies even when docking is refused. The
    // cast gives null if the docked form is of another class, and the action then stops. FormShow
    // is a plain method that Qt does not call on show, hence the explicit call before show().
    c.Action = [](TFrmMain &main) {
        main.SetPrintButtonMode(0);
        if (!main.DockModuleForm([](QWidget *parent) { return new TFrmGestionnaireHarcelement(parent); },
                                 kTagHarcelement))
            return;
        auto *form = qobject_cast<TFrmGestionnaireHarcelement *>(main.DockedForm());
        if (!form)
            return;
        form->FormShow();
        form->show();
    };
    RegisterModuleCommand(std::move(c));
}
