/*
 * Shows the identity and last school year of a pupil already on file, and lets the user say
 * whether it is the same person. The constructor lays out empty labels and ShowEleveTrouve fills
 * them; that method does not open the dialog, so the caller fills it first and then runs it. The
 * answer comes back as the dialog's result code, and closing it with Escape gives QDialog's 0,
 * which is neither answer.
 */
#include "students/ui/Frm_EleveTrouve.h"

#include "core/GridCodes.h"
#include "core/base/DateRoutines.h"
#include "model/school/EcritureEleves.h"
#include "students/PreInscriptionIdentite.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

TFrmEleveTrouve::TFrmEleveTrouve(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmEleveTrouve"));
    setWindowTitle(QStringLiteral("Détection d'un élève existant"));
    auto *grille = new QGridLayout(this);
    int ligne = 0;
    // Both helpers share the row counter by reference, so the order of the calls below is the
    // order on screen.
    auto titre = [&](const QString &texte) {
        auto *l = new QLabel(texte, this);
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        grille->addWidget(l, ligne++, 0, 1, 2);
    };
    auto valeur = [&](const char *nom, const QString &etiquette) {
        grille->addWidget(new QLabel(etiquette, this), ligne, 0);
        auto *l = new QLabel(this);
        l->setObjectName(QLatin1String(nom));
        grille->addWidget(l, ligne++, 1);
        return l;
    };
    titre(QStringLiteral("Elève ayant un parcours scolaire dans l'école"));
    titre(QStringLiteral("Les informations de cet élève sont déjà présente dans la base de données :"));
    lblNom = valeur("lblNom", QStringLiteral("Nom :"));
    lblPrenom = valeur("lblPrenom", QStringLiteral("Prénom :"));
    lblDateNaissance = valeur("lblDateNaissance", QStringLiteral("Date de naissance :"));
    lblLieuNaissance = valeur("lblLieuNaissance", QStringLiteral("Lieu de naissance :"));
    lblPaysNaissance = valeur("lblPaysNaissance", QStringLiteral("Pays de naissance :"));
    titre(QStringLiteral("La dernière année de fréquentation de cet élève est :"));
    lblAnnee = valeur("lblAnnee", QStringLiteral("Année scolaire :"));
    lblClasse = valeur("lblClasse", QStringLiteral("Classe :"));
    lblOption = valeur("lblOption", QStringLiteral("Option :"));

    auto *boutons = new QHBoxLayout;
    btnEnvoi = new QPushButton(QStringLiteral("   Il s'agit bien de cet élève  "), this);
    btnEnvoi->setObjectName(QStringLiteral("btnEnvoi"));
    btnAnnuler = new QPushButton(QStringLiteral("   Ce n'est pas cet élève"), this);
    btnAnnuler->setObjectName(QStringLiteral("btnAnnuler"));
    boutons->addStretch();
    boutons->addWidget(btnEnvoi);
    boutons->addWidget(btnAnnuler);
    grille->addLayout(boutons, ligne, 0, 1, 2);
    // Both answers are non-zero: a caller has to compare with 1, not merely test for non-zero.
    connect(btnEnvoi, &QPushButton::clicked, this, [this] { done(1); });
    connect(btnAnnuler, &QPushButton::clicked, this, [this] { done(2); });
}

void TFrmEleveTrouve::ShowEleveTrouve(const TEleveTrouve &eleve)
{
    lblNom->setText(eleve.NOM);
    lblPrenom->setText(eleve.PRENOM);
    lblDateNaissance->setText(FormatDateShort(eleve.NAISSANCE_DATE));
    lblLieuNaissance->setText(eleve.LIEU_NAISSANCE);
    lblPaysNaissance->setText(NomPaysPreInscription(eleve.CODE_PAYS_NAIS));
    // The year is held by its first calendar year: 2023 shows as "2023-2024". Zero or less means
    // no known year and leaves the label empty.
    lblAnnee->setText(eleve.ANNEE_SCOLAIRE > 0 ? QString::number(eleve.ANNEE_SCOLAIRE) + QLatin1Char('-') +
                                                     QString::number(eleve.ANNEE_SCOLAIRE + 1)
                                               : QString());
    // The level is shown only together with a year, under the same test as above.
    lblClasse->setText(eleve.ANNEE_SCOLAIRE > 0 ? StudyYearLabel(eleve.NIVEAU, eleve.TYPE_ENSEIGNEMENT) : QString());
    lblOption->setText(eleve.LIBELLE_OFFICIEL);
}
