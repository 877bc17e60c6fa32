#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TDatabase;
class TEcole;
class TFaitDiscipline;
class TParent;
class TParentEleve;
struct TInstantanePVE;

// A download's progress: the detail and title texts, the position of the
// maximum.
using TProgressionPlateforme =
    std::function<void(const QString &detail, const QString &titre, int position, int maximum)>;

// What the windows ask of the online platform's synchronisation engine. The
// engine installs its maker; without one the platform is never asked.
class TSynchronisationPlateforme
{
public:
    virtual ~TSynchronisationPlateforme();

    // The year to work on; mode 1 for the interactive windows.
    virtual void InitParam(TEcole *ecole, int mode) = 0;
    // 0 with an empty message when the platform can be used now; otherwise 1
    // (the platform is in another school year, or has none), 2 (program too
    // old), 3 (maintenance, or service not configured) or 5 (no internet),
    // with the message to show.
    virtual int VerifiePlateforme(QString &message) = 0;
    // Fetches the grades entered on the platform and sends the local ones;
    // false on failure.
    virtual bool RecupereNouvellesCotes() = 0;
    // The platform's school year; 0 when it cannot be read.
    virtual int GetAnneeScolairePlateforme() = 0;

    // Parents' accounts and their links to pupils. Each is true only when
    // the platform took everything it was sent.
    //
    // The table "parents" for every account (account null) or for one;
    // `reinitialise` asks the platform to reset that account's password.
    virtual bool EnvoieParents(const TParent *account, bool reinitialise) = 0;
    // The table "attrib_parents" for every link, or for `link` alone; the
    // links named in `supprimes` (their PARENT_ELEVE_ID as text) go as
    // deleted.
    virtual bool EnvoieLiensParents(const QStringList &supprimes, const TParentEleve *link) = 0;
    // An access given or withdrawn: the platform's year must be the object's
    // and the program's version accepted, then EnvoieParents(account, false)
    // and EnvoieLiensParents(liens, link). With no account, no link and no
    // list, every account and every link.
    virtual bool EnvoieAccesParent(const QStringList &liens, const TParent *account, const TParentEleve *link) = 0;

    // The head's validation of a fact reported on the platform (its ID_LMV);
    // the sanction and the validation day come from `parent` when the fact is
    // grouped under it. True when the platform took it; an engine that cannot
    // send answers false, and the fact stays to send.
    virtual bool EnvoieValidationsDiscipline(const TFaitDiscipline *fait, const TFaitDiscipline *parent,
                                             bool avecSanction)
    {
        (void)fait;
        (void)parent;
        (void)avecSanction;
        return false;
    }
    // Downloads the platform's behaviour reports into their pupils'
    // registers (a report whose ID_LMV the register holds is skipped; the
    // discipline library's IntegreRapportsDiscipline reads the file). The
    // caller's report list is emptied: the registers it pointed into are
    // read again. False when nothing could be received.
    virtual bool RecoitRapportsDiscipline(QStringList &rapports, const TProgressionPlateforme &progression = {})
    {
        (void)progression;
        rapports.clear();
        return false;
    }

    // The report-card models with their periods' locks and publications.
    // The automatic engine (WEB_VERS 1): true when the platform took them,
    // `force` sending every model; an engine that cannot send answers false.
    virtual bool SynchroniseModelesBulletins(bool force)
    {
        (void)force;
        return false;
    }
    // The same through the manual synchronisation window (WEB_VERS 0), which
    // reports its own failures.
    virtual bool SyncBulletinModels() { return false; }

    // The company pathway's indicators ("indicateur.xml") and their
    // attribution to the studies ("evaluation_pve_obg.xml"). Called on an
    // upload thread: the engine reads only the copy taken on the user's
    // thread and writes only through `connexion`, that thread's own, never
    // the school year nor the data module's queries. True when the platform
    // took everything; an engine that cannot send answers false.
    virtual bool EnvoieIndicateurs(const TInstantanePVE &instantane, TDatabase &connexion)
    {
        (void)instantane;
        (void)connexion;
        return false;
    }
    virtual bool EnvoieEvaluationsPVEOBG(const TInstantanePVE &instantane, TDatabase &connexion)
    {
        (void)instantane;
        (void)connexion;
        return false;
    }

    // The meal types (REPAS_TYPE) of the year given to InitParam, the whole
    // list each time. True when the platform took it; an engine that cannot
    // send answers false.
    virtual bool EnvoieTypesRepas() { return false; }

    // The automatic engine's full synchronisation in its fixed order,
    // reporting its progress (position, maximum); true on success.
    virtual bool SynchroniseTout(const std::function<void(int position, int maximum)> &progression)
    {
        (void)progression;
        return false;
    }
};

using TFabriqueSynchronisationPlateforme = std::function<std::unique_ptr<TSynchronisationPlateforme>()>;

void InstallSynchronisationPlateforme(TFabriqueSynchronisationPlateforme fabrique);
// Null while no engine is installed.
std::unique_ptr<TSynchronisationPlateforme> CreeSynchronisationPlateforme();
bool SynchronisationPlateformeInstallee();

// What an action that had something for the platform says while no engine is
// installed: nothing went, and what was to go stays to send.
extern const QString kMessageSynchronisationAbsente;
