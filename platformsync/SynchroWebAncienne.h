#pragma once

#include "core/base/TDateTime.h"

#include <QString>
#include <functional>

class TEcole;
class TFrmSynchronisationAutomatique;

// The first-generation upload kept beside the engine: six fixed steps that
// each write one file of the displayed year, upload it and ask the platform
// to import it. It keeps no log and retries nothing: every failure is shown
// through the callbacks and ends its own step only. Requests go through the
// engine (HTTPS, its runner, its private work folder).

// The steps, in their running order (0 to 5).
enum TEtapeWebAncienne : int {
    EtapeWebProfesseurs = 0,
    EtapeWebMatieres,
    EtapeWebEleves,
    EtapeWebPhotos,
    EtapeWebAttributions,
    EtapeWebPoints,
    NbEtapesWebAncienne
};

// What the dialog shows while the steps run; every member may be left empty.
struct TAffichageWebAncien
{
    // Whether step n runs: its check box hidden, or ticked. Empty: all run.
    std::function<bool(int etape)> EtapeDemandee;
    std::function<void(int etape, bool gras)> LibelleGras;
    std::function<void(int etape)> AfficheCoche;
    std::function<void(int etape)> CacheCaseACocher;
    std::function<void(const QString &texte)> Etape;       // "Etape n/6"
    std::function<void(const QString &texte)> Progression; // the step's current text
    std::function<void(int pas)> AvanceGlobal;
    // The process bar: the step's walk (teachers, photos, classes).
    std::function<void(int position, int maximum)> Process;
    // The end of a run: the process bar back to 0, its label emptied.
    std::function<void()> RemiseProcess;
    std::function<void(const QString &ligne)> LigneMemo;
    std::function<void(const QString &message)> Erreur; // an error box
};

class TSynchroWebAncienne
{
public:
    // The engine brings the transport; it must outlive this object.
    explicit TSynchroWebAncienne(TFrmSynchronisationAutomatique &moteur);

    // The school year sent, and the two handlers' addresses on WEB_URL.
    void Init(TEcole *ecole);
    QString AdresseEnvoi() const { return m_adresseEnvoi; }
    QString AdresseImport() const { return m_adresseImport; }

    // The window was shown: the attribution counter starts again at 1.
    void DebutFenetre() { CompteurAttributions = 1; }

    // The six steps in order; a refused right is shown and nothing runs.
    void Execute(const TAffichageWebAncien &affichage);

    // Multipart upload of the file; true on 200, else `status` tells why
    // (0 when no answer came).
    bool EnvoieFichier(const QString &chemin, int &status);
    // The platform imports the last upload; true when it answered
    // status_code = "200"; `reponse` holds its reply text otherwise.
    bool ImporteFichier(QString &reponse, int &status);

    // Grows by one after each attribution import the platform accepted;
    // records are written only while it is below the effective teachers.
    int CompteurAttributions = 1;
    // The last run's counts.
    int NbPhotos() const { return m_nbPhotos; }
    int NbPoints() const { return m_nbPoints; }

    // The instant written in every grade record; the current time when null
    // (the tests fix it).
    TDateTime Maintenant;

private:
    TFrmSynchronisationAutomatique &m_moteur;
    TEcole *m_ecole = nullptr;
    QString m_adresseEnvoi;
    QString m_adresseImport;
    int m_nbPhotos = 0;
    int m_nbPoints = 0;
};
