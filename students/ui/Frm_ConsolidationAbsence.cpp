/*
 * Shows two conflicting attendance encodings of one pupil side by side, the user's and the
 * teacher's, and lets one of two buttons decide between them. The AffichageEncodage functions turn
 * a kind and a justified flag into words, a colour and a button caption. Initialise applies these
 * to the labels and buttons which the constructor left neutral, so it has to run before the dialog
 * is shown. The answer travels only through the dialog's result; nothing is written to the pupil
 * here.
 */
#include "students/ui/Frm_ConsolidationAbsence.h"

#include "core/base/DateRoutines.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QColor kVertConsolidation(0, 128, 0);
const QColor kRougeConsolidation(255, 0, 0);
const QColor kBleuConsolidation(0, 0, 255);

// Changes one role in a copy of the widget's palette, leaving its other colours as they were. The
// role must match what the widget draws its text with: WindowText for a label, ButtonText for a
// button.
void ColoreConsolidation(QWidget *w, QPalette::ColorRole role, const QColor &couleur)
{
    QPalette p = w->palette();
    p.setColor(role, couleur);
    w->setPalette(p);
}

QLabel *LabelConsolidation(const QString &nom, const QString &texte, QWidget *parent)
{
    auto *l = new QLabel(texte, parent);
    l->setObjectName(nom);
    return l;
}

// The trailing stretch takes the spare width, so the labels stay together on the left and read as
// one sentence. The layout has no parent yet; the addLayout call made with it takes ownership.
QHBoxLayout *LigneConsolidation(std::initializer_list<QWidget *> widgets)
{
    auto *ligne = new QHBoxLayout;
    for (QWidget *w : widgets)
        ligne->addWidget(w);
    ligne->addStretch(1);
    return ligne;
}

} // namespace

// Blue stands for a presence, green for a justified entry and red for an unjustified one. Type 2
// with justifie false gives "un retard injustifié" in red with the caption "le retard injustifié";
// with justifie true it turns green and the caption is empty. The flag has no effect on type 0.
TAffichageEncodage AffichageEncodageUtilisateur(int type, bool justifie)
{
    switch (type) {
    case 0:
        return {QStringLiteral("une présence"), kBleuConsolidation, QStringLiteral("la présence")};
    case 1:
        if (justifie)
            return {QStringLiteral("une absence justifiée"), kVertConsolidation, QString()};
        return {QStringLiteral("une absence injustifiée"), kRougeConsolidation,
                QStringLiteral("l'absence injustifiée")};
    case 2:
        if (justifie)
            return {QStringLiteral("un retard justifié"), kVertConsolidation, QString()};
        return {QStringLiteral("un retard injustifié"), kRougeConsolidation,
                QStringLiteral("le retard injustifié")};
    default:
        return {};
    }
}

// As a result the kinds 1 and 2 come out red here, and the kinds 0 to 2 all bring a caption for
// the teacher's button.
TAffichageEncodage AffichageEncodageProfesseur(int type)
{
    // The teacher's encoding is never justified.
    return AffichageEncodageUtilisateur(type, false);
}

TFrmConsolidationAbsence::TFrmConsolidationAbsence(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmConsolidationAbsence"));
    setWindowTitle(QStringLiteral("Contrôle de l'encodage des absences"));
    auto *racine = new QVBoxLayout(this);

    lblTitre = LabelConsolidation(QStringLiteral("lblTitre"),
                                  QStringLiteral("Un conflit d'encodage a été détecté pour l'élève"), this);
    lblEleve = LabelConsolidation(QStringLiteral("lblEleve"), QString(), this);
    // Bold is kept for the labels whose text changes with the conflict, so they stand out from the
    // fixed words around them. The font is derived once and shared by all five.
    QFont gras = lblEleve->font();
    gras.setBold(true);
    lblEleve->setFont(gras);
    racine->addLayout(LigneConsolidation({lblTitre, lblEleve}));

    lblDate = LabelConsolidation(QStringLiteral("lblDate"), QString(), this);
    racine->addWidget(lblDate);

    lblUtilisateur =
        LabelConsolidation(QStringLiteral("lblUtilisateur"), QStringLiteral("L'utilisateur "), this);
    lblNomUtilisateur = LabelConsolidation(QStringLiteral("lblNomUtilisateur"), QString(), this);
    lblNomUtilisateur->setFont(gras);
    lblEncodeUtilisateur =
        LabelConsolidation(QStringLiteral("lblEncodeUtilisateur"), QStringLiteral("a encodé "), this);
    lblTypeUtilisateur = LabelConsolidation(QStringLiteral("lblTypeUtilisateur"), QString(), this);
    lblTypeUtilisateur->setFont(gras);
    racine->addLayout(
        LigneConsolidation({lblUtilisateur, lblNomUtilisateur, lblEncodeUtilisateur, lblTypeUtilisateur}));

    lblProfesseur =
        LabelConsolidation(QStringLiteral("lblProfesseur"), QStringLiteral("Le professeur"), this);
    lblNomProfesseur = LabelConsolidation(QStringLiteral("lblNomProfesseur"), QString(), this);
    lblNomProfesseur->setFont(gras);
    lblEncodeProfesseur =
        LabelConsolidation(QStringLiteral("lblEncodeProfesseur"), QStringLiteral("a encodé "), this);
    lblTypeProfesseur = LabelConsolidation(QStringLiteral("lblTypeProfesseur"), QString(), this);
    lblTypeProfesseur->setFont(gras);
    racine->addLayout(
        LigneConsolidation({lblProfesseur, lblNomProfesseur, lblEncodeProfesseur, lblTypeProfesseur}));

    lblQuestion = LabelConsolidation(QStringLiteral("lblQuestion"),
                                     QStringLiteral("Quelle information souhaitez-vous conserver ?"), this);
    racine->addWidget(lblQuestion);

    btnUtilisateur = new QPushButton(QStringLiteral("l'information de l'utilisateur"), this);
    btnUtilisateur->setObjectName(QStringLiteral("btnUtilisateur"));
    btnProfesseur = new QPushButton(QStringLiteral("l'encodage du professeur"), this);
    btnProfesseur->setObjectName(QStringLiteral("btnProfesseur"));
    auto *boutons = new QHBoxLayout;
    boutons->addWidget(btnUtilisateur);
    boutons->addWidget(btnProfesseur);
    racine->addLayout(boutons);

    cbToujoursUtilisateur =
        new QCheckBox(QStringLiteral("Toujours privilégier l\u2019encodage de l\u2019utilisateur"), this);
    cbToujoursUtilisateur->setObjectName(QStringLiteral("cbToujoursUtilisateur"));
    racine->addWidget(cbToujoursUtilisateur);

    // Cancel keeps the user's encoding, OK the teacher's.
    connect(btnUtilisateur, &QPushButton::clicked, this, [this] { reject(); });
    connect(btnProfesseur, &QPushButton::clicked, this, [this] { accept(); });
}

// Copies everything it needs into widgets and keeps no pointer or reference to its arguments. The
// two kinds are separate parameters, the teacher's before the user's, and both are plain int:
// swapped values would compile and show each encoding on the wrong side.
void TFrmConsolidationAbsence::Initialise(const QString &utilisateur, int periode, int typeProfesseur,
                                          const TProfesseur *professeur, bool justifieUtilisateur,
                                          int typeUtilisateur, const TEleve &eleve, TDateTime date)
{
    lblNomUtilisateur->setText(utilisateur);
    lblDate->setText(QStringLiteral("A la date du ") + FormatDateFull(date) + QStringLiteral(" en période ") +
                     QString::number(periode));
    QString nom = eleve.GetNomPrenom();
    // A pupil may have no class; the name then stands without the part in brackets.
    if (eleve.Classe)
        nom += QStringLiteral(" (") + eleve.Classe->GetLibelle() + QStringLiteral(")");
    lblEleve->setText(nom);
    // The teacher may be null, which leaves the name blank.
    lblNomProfesseur->setText(professeur ? professeur->GetFullName() : QString());

    const TAffichageEncodage parUtilisateur =
        AffichageEncodageUtilisateur(typeUtilisateur, justifieUtilisateur);
    lblTypeUtilisateur->setText(parUtilisateur.Texte);
    ColoreConsolidation(lblTypeUtilisateur, QPalette::WindowText, parUtilisateur.Couleur);
    // A justified entry has no caption of its own, so on a new dialog the button keeps
    // "l'information de l'utilisateur" from the constructor. The colour below is set in either
    // case, so that button still turns green.
    if (!parUtilisateur.Legende.isEmpty())
        btnUtilisateur->setText(parUtilisateur.Legende);
    ColoreConsolidation(btnUtilisateur, QPalette::ButtonText, parUtilisateur.Couleur);

    // Same steps for the teacher's side, without a flag to pass on. Type 1 here against a user's
    // type 0 shows a red "une absence injustifiée" facing a blue "une présence".
    const TAffichageEncodage parProfesseur = AffichageEncodageProfesseur(typeProfesseur);
    lblTypeProfesseur->setText(parProfesseur.Texte);
    ColoreConsolidation(lblTypeProfesseur, QPalette::WindowText, parProfesseur.Couleur);
    if (!parProfesseur.Legende.isEmpty())
        btnProfesseur->setText(parProfesseur.Legende);
    ColoreConsolidation(btnProfesseur, QPalette::ButtonText, parProfesseur.Couleur);
}
