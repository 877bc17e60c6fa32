#pragma once

#include "statistics/EnvoiStatistiques.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

class QLabel;
class QTreeWidget;
class QVBoxLayout;
class TEcole;
class TLigneVerification;
class TListeOption;
struct TEleveStatistique;
class TWizardPage;
class TWizardPages;

// The frame both statistics wizards stand on: the welcome, "Vérification des
// données" and end pages on one route, the option codes asked during the
// check, the anomaly report and the window messages. Each wizard fills its
// own welcome page and writes and sends its own file.
class TAssistantStatistiques : public QDialog
{
    Q_OBJECT

public:
    ~TAssistantStatistiques() override;

    virtual void FormShow() = 0;
    virtual void wpVerificationShow() = 0;
    virtual void wpFinShow() = 0;
    void ImprimeRapport();

    // The year checked and reported on.
    virtual TEcole *Ecole() const = 0;
    // The folder the files are written to, private to this wizard.
    QString DossierTemporaire() const { return m_dossier.path(); }

    // The upload of a route; CreeEnvoiStatistiques unless a test replaces it.
    std::function<std::unique_ptr<TEnvoiStatistiques>(TRouteStatistiques)> CreeEnvoi;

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
    TAssistantStatistiques(QWidget *parent, const QString &nom, const QString &titreRapport);

    // `bienvenue` fills the welcome page above its stretch; `fin`, when
    // given, adds to the end page between its text and the anomaly list.
    void ConstruitPages(const std::function<void(QVBoxLayout *)> &bienvenue,
                        const std::function<void(QVBoxLayout *)> &fin = {});
    // The welcome page shown, the option list made, the three lines reset.
    void OuvreBienvenue();
    // The grids of the pupils `sansCode` picks are asked their option code,
    // up to five times while the user confirms; the administrative line
    // gets its mark.
    void VerifieLigneAdministrative(TEcole &ecole, const std::function<bool(const TEleveStatistique &)> &sansCode);
    // The file was refused or not written: its sentences join the anomaly
    // list and the last line gets its cross; a file in use is said to the
    // user when `avertir`.
    void FichierNonEcrit(const QStringList &refus, bool avertir, const QString &resultat);
    // The end page after an incomplete option list, and the anomaly list
    // with its report link when `anomalies`.
    void PrepareFin(bool anomalies);
    // Message 6039, before the anomaly list is cleared.
    virtual void AnneeChangee() {}

    void customEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

    static const QString kTexteAnomalies;
    static const QString kTexteVerificationOk;
    static const QString kTexteExportEchoue;

    std::unique_ptr<TListeOption> m_options;
    QTemporaryDir m_dossier;
    bool m_bienvenueAffichee = false;
    bool m_verificationFaite = false;
    bool m_initialise = false;

private:
    bool VerifieCodesOptions(TEcole &ecole, const std::function<bool(const TEleveStatistique &)> &sansCode);

    QString m_titreRapport;
};
