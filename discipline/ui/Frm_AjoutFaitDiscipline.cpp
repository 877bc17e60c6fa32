/*
 * Proposes a disciplinary fact for late arrivals and records it once the user confirms.
 * InstallAjoutFaitDiscipline registers AttribueSanctionRetard as the hook; when called, that
 * function fills the dialog through Init, runs it modally, then reads its public widgets to build
 * a TFaitRetard. EnregistreFaitRetard does the writing, so the dialog itself changes no data.
 */
#include "discipline/ui/Frm_AjoutFaitDiscipline.h"

#include "absences/Retards.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "core/ui/LargeurColonne.h"
#include "discipline/Class_Discipline.h"
#include "discipline/FaitRetard.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

#include <QComboBox>
#include <QFont>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TFrmAjoutFaitDiscipline::TFrmAjoutFaitDiscipline(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Frm_AjoutFaitDiscipline"));
    setWindowTitle(QStringLiteral("Discipline"));
    auto *racine = new QVBoxLayout(this);

    lblTitre = new QLabel(QStringLiteral("Nouveau Fait Disciplinaire"), this);
    lblTitre->setObjectName(QStringLiteral("lblTitre"));
    // The title size is relative to the inherited font: a 9 point default gives a 12 point bold
    // title.
    QFont gras = lblTitre->font();
    gras.setBold(true);
    gras.setPointSize(gras.pointSize() + 3);
    lblTitre->setFont(gras);
    lblTitre->setStyleSheet(QStringLiteral("background: #2f5d8a; color: white; padding: 6px;"));
    racine->addWidget(lblTitre);

    auto *identite = new QHBoxLayout;
    lblPrenom = new QLabel(this);
    lblPrenom->setObjectName(QStringLiteral("lblPrenom"));
    lblNomEleve = new QLabel(this);
    lblNomEleve->setObjectName(QStringLiteral("lblNomEleve"));
    QFont nom = lblNomEleve->font();
    nom.setBold(true);
    lblNomEleve->setFont(nom);
    lblClasse = new QLabel(this);
    lblClasse->setObjectName(QStringLiteral("lblClasse"));
    lblClasse->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    identite->addWidget(lblPrenom);
    identite->addWidget(lblNomEleve);
    identite->addStretch();
    identite->addWidget(lblClasse);
    racine->addLayout(identite);

    auto *grille = new QGridLayout;
    grille->addWidget(new QLabel(QStringLiteral("Libellé du fait :"), this), 0, 0, Qt::AlignTop);
    memFait = new QPlainTextEdit(this);
    memFait->setObjectName(QStringLiteral("memFait"));
    LieAColonne(memFait, QStringLiteral("FAIT_DISCIPLINE"), QStringLiteral("DETAILS"));
    grille->addWidget(memFait, 0, 1);
    grille->addWidget(new QLabel(QStringLiteral("Sanction proposée :"), this), 1, 0);
    cmbTypeSanction = new QComboBox(this);
    cmbTypeSanction->setObjectName(QStringLiteral("cmbTypeSanction"));
    grille->addWidget(cmbTypeSanction, 1, 1);
    racine->addLayout(grille);

    auto *boutons = new QHBoxLayout;
    boutons->addStretch();
    btnAttribuerSanction = new QPushButton(QStringLiteral("Valider"), this);
    btnAttribuerSanction->setObjectName(QStringLiteral("btnAttribuerSanction"));
    PNGButton1 = new QPushButton(QStringLiteral("Annuler"), this);
    PNGButton1->setObjectName(QStringLiteral("PNGButton1"));
    boutons->addWidget(btnAttribuerSanction);
    boutons->addWidget(PNGButton1);
    racine->addLayout(boutons);

    // The two buttons end the dialog with their own codes. Escape or the window's close button
    // gives 0, which is why the caller tests for 1 and treats any other result as a cancel.
    connect(btnAttribuerSanction, &QPushButton::clicked, this, [this] { done(1); });
    connect(PNGButton1, &QPushButton::clicked, this, [this] { done(2); });

    // The size is fixed before the move because the centring uses rect(). On an available area of
    // 1920 x 1040 starting at 0,0, the centre 959,519 less 229,149 puts the corner at 730,370.
    setFixedSize(460, 300);
    if (QScreen *ecran = QGuiApplication::primaryScreen())
        move(ecran->availableGeometry().center() - rect().center());
}

// Defined here, where TTypeSanction is a complete type: the header only declares it, and the
// unique_ptr needs the full type to delete it.
TFrmAjoutFaitDiscipline::~TFrmAjoutFaitDiscipline() = default;

// Loads the sanction types and fills the dialog; call it before showing. The pupil is kept by
// address, not copied. A pupil with no class gets an empty class label.
void TFrmAjoutFaitDiscipline::Init(TEleve &eleve, int nombre, TDateTime premier, TDateTime dernier)
{
    m_types = std::make_unique<TTypeSanction>();
    m_types->Charge();
    m_nombre = nombre;
    m_premier = premier;
    m_dernier = dernier;
    m_eleve = &eleve;
    lblNomEleve->setText(eleve.GetNomMajuscule());
    lblPrenom->setText(eleve.PRENOM);
    lblClasse->setText(eleve.Classe ? eleve.Classe->GetLibelle() : QString());
    cmbTypeSanction->clear();
    cmbTypeSanction->addItems(m_types->TabTypeSanction);
    // No type is preselected, so a user who ignores the list proposes no sanction rather than the
    // first one.
    cmbTypeSanction->setCurrentIndex(-1);
    // A starting text only: the user may edit it, and the edited version is what gets recorded.
    memFait->setPlainText(TexteFaitRetard(eleve.PRENOM, nombre, premier, dernier));
}

// Returns true only once the fact has been recorded; a request without a pupil, a cancel and a
// failed recording all give false.
bool AttribueSanctionRetard(const TDemandeFaitRetard &demande)
{
    if (!demande.Eleve)
        return false;
    TFrmAjoutFaitDiscipline dialogue;
    dialogue.Init(*demande.Eleve, demande.Nombre, demande.Premier, demande.Dernier);
    if (ShowModal(dialogue) != 1)
        return false;
    // The user, date and level come from the request unchanged; only the details and the proposed
    // sanction come from the dialog, which is still alive here although closed.
    TFaitRetard fait;
    fait.CodeUser = demande.CodeUser;
    fait.DateFait = demande.DateFait;
    fait.Detail = dialogue.memFait->toPlainText();
    fait.SanctionProposee = dialogue.cmbTypeSanction->currentText();
    fait.NiveauRetard = demande.Niveau;
    // A failure is shown here and turned into false, so an Exception does not reach the caller of
    // the hook.
    try {
        EnregistreFaitRetard(*demande.Eleve, fait);
    } catch (const Exception &e) {
        ShowWarning(e.Message());
        return false;
    }
    return true;
}

void InstallAjoutFaitDiscipline()
{
    // Stores the function's address; the late-arrivals code can thus open this dialog without
    // depending on it.
    SetAttributionSanctionRetard(&AttribueSanctionRetard);
}
