#pragma once

#include "statistics/EnvoiStatistiques.h"

#include <QDialog>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>

class QLabel;
class QTreeWidget;
class TEcole;
class TLigneVerification;
class TListeOption;
class TRapport2;
class TWizardPage;
class TWizardPages;

// "Transmission des statistiques" to the administration (AGE): the results
// file of the previous school year, checked pupil by pupil, then uploaded
// (or, for a school of the network, copied where the network asks).
class TWizStatistique : public QDialog
{
    Q_OBJECT

public:
    explicit TWizStatistique(QWidget *parent = nullptr);
    ~TWizStatistique() override;

    // Makes the wizard's own year, the one before the program's, with the
    // caller's level filter and sites.
    void Initialise(TEcole *ecole);

    void FormShow();
    void wpVerificationShow();
    void wpFinShow();
    // "Terminer": true once the file was sent or copied.
    bool Finish();
    void ImprimeRapport();

    TEcole *Ecole() const { return m_ecole.get(); }
    QString DossierTemporaire() const { return m_dossier.path(); }
    // The file written by the verification; empty until then.
    QString Fichier() const { return m_fichier; }
    bool VerificationReussie() const;

    // The upload; CreeEnvoiStatistiques unless a test replaces it.
    std::function<std::unique_ptr<TEnvoiStatistiques>(TRouteStatistiques)> CreeEnvoi;
    // Network mode: where to copy the file (the proposed path given); empty
    // when the user gave up. A save dialog unless a test replaces it.
    std::function<QString(const QString &propose)> ChoisitDestination;

    TWizardPages *Wizard1;
    TWizardPage *wpBienvenue;
    TWizardPage *wpVerification;
    TWizardPage *wpFin;

    TLigneVerification *lnAdministratif;
    TLigneVerification *lnEleves;
    TLigneVerification *lnEnvoi;
    QLabel *lblResultat;
    QLabel *lblTexteFin;
    QTreeWidget *lvAnomalies;
    QLabel *lnkImprimer;

protected:
    void customEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void ConstruitPages();
    bool VerifieCodesOptions();
    std::unique_ptr<TRapport2> PrepareRapport() const;

    std::unique_ptr<TEcole> m_ecole;
    std::unique_ptr<TListeOption> m_options;
    QTemporaryDir m_dossier;
    QString m_fichier;
    bool m_bienvenueAffichee = false;
    bool m_verificationFaite = false;
    bool m_initialise = false;
};

// Opens the wizard modally on the year before the program's.
void OuvreStatistiquesAge(QWidget *parent, TEcole *ecole);
