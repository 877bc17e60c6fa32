/*
 * Brings the web platform up to date with a school year and runs the report-card exchange, telling
 * its caller what happens only through optional callbacks. Initialise has to come first, because
 * the table steps dereference Ecole. Run then picks either the full parameters pass or the report
 * cards alone. A table step writes one XML file in the engine's folder, uploads it, then asks the
 * platform to import it; photos follow the same path, one student at a time. ProgressionCumulee
 * and BorneEtape are shared by the steps and turn each one's own progress into a single overall
 * percentage.
 */
#include "platformsync/SynchronisationWeb.h"

#include "core/Database.h"
#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/base/Exception.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"
#include "platformsync/BulletinsWeb.h"
#include "platformsync/FichierPlateforme.h"
#include "platformsync/FichiersWeb.h"
#include "platformsync/SynchronisationAutomatique.h"

#include <QDir>
#include <QFile>
#include <QSet>

namespace {

// The table and photo steps share this one name, so a file has to be sent before the next step
// writes its own.
const QString kSwFichier = QStringLiteral("fichier.xml");

QString SwTraitement(const QString &quoi, int code, const QString &reponse)
{
    // The reply is joined on after both arg calls, so a "%1" inside the platform's text is shown
    // as it came and not replaced.
    return QStringLiteral(
               "Une erreur s'est produite durant le traitement des %1 sur le web (Code Erreur : %2)")
               .arg(quoi)
               .arg(code) +
           QLatin1Char('\n') + reponse;
}

// Puts the caller's year back whatever way the parameters operation ends.
struct SwRetourAnnee
{
    // Both references are to the synchronisation object and its member, so the guard must stay a
    // local of one of that object's methods.
    TSynchronisationWeb &Web;
    std::unique_ptr<TEcole> &Propre;
    ~SwRetourAnnee()
    {
        // Ecole goes back to the caller's year before the private one is destroyed, so it is not
        // left pointing at a deleted object.
        Web.Ecole = Web.EcoleAppelant;
        Propre.reset();
    }
};

} // namespace

QString MessageTransfertWeb(int code)
{
    // The code is the status left by the upload; callers start it at 0, which is what shows if the
    // upload sets none.
    return QStringLiteral("Une erreur s'est produite durant le transfert de vos informations vers le web "
                          "(Code Erreur : %1)")
        .arg(code);
}

// What sets one table step apart from another; EtapeTable holds the common sequence. The steps
// fill it with designated initialisers, which C++ requires in declaration order, so moving a field
// here means moving it in each of them.
struct TSynchronisationWeb::TEtapeTable
{
    // Overall percentage at which the step ends. Its start is not stored here: DebutEtape takes it
    // from the range before.
    int Fin = 0;
    QString Titre, Transfert, Integration;
    QString Table;
    QString MessageCreation;
    QString Traitement; // what the processing message names ("professeurs"...)
    bool Compresse = false;
    // Writes the records into the open file. EtapeTable ignores the returned count, so a failure
    // has to be raised as an Exception to stop the step.
    std::function<int(TFichierPlateforme &, TEcole &, const TProgressionWeb &)> Ecrit;
};

TSynchronisationWeb::TSynchronisationWeb(TFrmSynchronisationAutomatique *moteur) : m_moteur(moteur)
{
    // m_moteur is set from here on, whoever owns the engine. One that was passed in stays the
    // caller's and must outlive this object; m_moteurPropre is filled only when none was given,
    // and Initialise relies on that to know which engine it has to set up.
    if (!m_moteur) {
        m_moteurPropre = std::make_unique<TFrmSynchronisationAutomatique>();
        m_moteur = m_moteurPropre.get();
    }
}

TSynchronisationWeb::~TSynchronisationWeb() = default;

void TSynchronisationWeb::Initialise(TEcole *ecole, TEleve *eleveConserve, bool parametresPermis)
{
    if (OnTraiteMessages)
        OnTraiteMessages();
    // Two pointers to the same year: Parametres moves Ecole to a private copy for a while, and
    // EcoleAppelant remembers what to put back. Neither owns the year.
    Ecole = ecole;
    EcoleAppelant = ecole;
    EleveConserve = eleveConserve;
    ParametresPermis = parametresPermis;
    // A given engine was set up by its caller; our own learns the year here.
    if (m_moteurPropre)
        m_moteur->InitParam(ecole, 1);
    // WebUrl is a bare host with an optional port, hence the scheme added here. UrlApi does not
    // derive from this base.
    const QString base = QStringLiteral("https://") + m_moteur->WebUrl();
    UrlUpload = base + QStringLiteral("/xml/upload_handler.php");
    UrlImport = base + QStringLiteral("/xml/import_url_handler.php");
    UrlApi = UrlApiWeb();
}

QString TSynchronisationWeb::CheminFichier()
{
    return QDir(m_moteur->GetDossierSynchro()).filePath(kSwFichier);
}

// Maps a step's own progress onto its slice of the overall percentage. With cumulee 25, borne 38,
// position 50 and maximum 200, the step adds 13 * 50 / 200 = 3 after truncation, giving 28.
int TSynchronisationWeb::Pourcentage(int cumulee, int borne, int position, int maximum)
{
    int n = cumulee;
    // A maximum of zero, as for an empty table, leaves the percentage at the start of the range
    // and avoids dividing by zero. The product is made in 64 bits because a large position could
    // overflow an int.
    if (maximum > 0)
        n += static_cast<int>(static_cast<qint64>(borne - cumulee) * position / maximum);
    // A position beyond its maximum would otherwise push the display over 100.
    return std::min(n, 100);
}

void TSynchronisationWeb::Libelle(const QString &titre)
{
    if (OnOperation)
        OnOperation(titre);
}

// May be called twice for one failure: the steps send the exception's text first, then a sentence
// saying which step it stopped.
void TSynchronisationWeb::Erreur(const QString &message)
{
    if (OnErreur)
        OnErreur(message);
}

// Opens the next slice of the overall percentage and empties the bar. A negative finPlage changes
// only the label and leaves both bounds alone, so the following step still starts where the last
// range ended.
void TSynchronisationWeb::DebutEtape(const QString &titre, int finPlage, bool depuisZero)
{
    // A check before the first range: its label alone.
    if (finPlage < 0) {
        Libelle(titre);
        return;
    }
    // The old bound has to be read before it is replaced. After a range ending at 13, a step
    // ending at 25 without depuisZero runs from 13 to 25; with it, from 0 to 25.
    ProgressionCumulee = depuisZero ? 0 : BorneEtape;
    BorneEtape = finPlage;
    if (OnBarre)
        OnBarre(0, 100);
    Libelle(titre);
}

void TSynchronisationWeb::Progression(const QString &detail, int position, int maximum)
{
    if (OnDetail)
        OnDetail(detail);
    // The bar follows the current step alone, while the percentage below covers the whole run.
    if (OnBarre)
        OnBarre(position, maximum);
    if (OnPourcentage)
        OnPourcentage(QString::number(Pourcentage(ProgressionCumulee, BorneEtape, position, maximum)) +
                      QStringLiteral(" %"));
}

// The sequence common to the table steps: write, compress if asked, upload, import. It stops at
// the first failure, reports it through Erreur and returns false. Ecole must not be null.
bool TSynchronisationWeb::EtapeTable(const TEtapeTable &etape)
{
    DebutEtape(etape.Titre, etape.Fin);
    QString chemin;
    try {
        chemin = CheminFichier();
        // The file object lives inside the try block, so it is destroyed before the upload opens
        // the same path.
        TFichierPlateforme fichier(chemin, etape.Table);
        etape.Ecrit(fichier, *Ecole, [this](const QString &detail, int position, int maximum) {
            Progression(detail, position, maximum);
        });
        // The document has to be finished before it is compressed or sent, otherwise its end could
        // be missing.
        fichier.Termine();
        // From here chemin names the compressed file, and that is the one uploaded.
        if (etape.Compresse)
            chemin = CompresseFichierGzip(chemin);
    } catch (const Exception &e) {
        Erreur(QStringLiteral("L'erreur suivante s'est produite :") + QLatin1Char('\n') + e.Message());
        Erreur(etape.MessageCreation);
        return false;
    }
    Libelle(etape.Transfert);
    int status = 0;
    if (!EnvoieFichierWeb(*m_moteur, chemin, status)) {
        Erreur(MessageTransfertWeb(status));
        return false;
    }
    Libelle(etape.Integration);
    QString reponse;
    // The call names no file, so it must directly follow the upload it belongs to. status is
    // reused and now holds the import's code.
    if (!ImporteFichierWeb(*m_moteur, reponse, status)) {
        Erreur(SwTraitement(etape.Traitement, status, reponse));
        return false;
    }
    return true;
}

// First range of the parameters pass. Parametres sets both bounds to 0 beforehand, so this one
// covers 0 to 13.
bool TSynchronisationWeb::EtapeProfesseurs()
{
    return EtapeTable({.Fin = 13,
                       .Titre = QStringLiteral("Synchronisation des professeurs"),
                       .Transfert = QStringLiteral("Transfert des professeurs"),
                       .Integration = QStringLiteral("Intégration des professeurs sur la plateforme web"),
                       .Table = QStringLiteral("professeurs"),
                       .MessageCreation = QStringLiteral(
                           "Une erreur s'est produite durant la création de la liste des professeurs"),
                       .Traitement = QStringLiteral("professeurs"),
                       .Compresse = false,
                       .Ecrit = [](TFichierPlateforme &f, TEcole &e, const TProgressionWeb &p) {
                           return EcritProfesseursWeb(f, e, p);
                       }});
}

bool TSynchronisationWeb::EtapeMatieres()
{
    return EtapeTable({.Fin = 25,
                       .Titre = QStringLiteral("Synchronisation des matières"),
                       .Transfert = QStringLiteral("Transfert des matières vers la plateforme web"),
                       .Integration = QStringLiteral("Intégration des matières sur la plateforme web"),
                       .Table = QStringLiteral("matieres"),
                       .MessageCreation = QStringLiteral(
                           "Une erreur s'est produite durant la création de la liste des matières"),
                       .Traitement = QStringLiteral("matières"),
                       .Compresse = false,
                       .Ecrit = [](TFichierPlateforme &f, TEcole &e, const TProgressionWeb &p) {
                           return EcritMatieresWeb(f, e, p);
                       }});
}

bool TSynchronisationWeb::EtapeEleves()
{
    // Compressed before the upload, like the attributions; the other table steps send plain XML.
    return EtapeTable({.Fin = 38,
                       .Titre = QStringLiteral("Synchronisation des élèves"),
                       .Transfert = QStringLiteral("Transfert des élèves vers la plateforme web"),
                       .Integration = QStringLiteral("Intégration des élèves sur la plateforme web"),
                       .Table = QStringLiteral("eleves"),
                       .MessageCreation = QStringLiteral(
                           "Une erreur s'est produite durant la création de la liste des élèves"),
                       .Traitement = QStringLiteral("élèves"),
                       .Compresse = true,
                       .Ecrit = [](TFichierPlateforme &f, TEcole &e, const TProgressionWeb &p) {
                           return EcritElevesWeb(f, e, TFormeElevesWeb::Complete, p);
                       }});
}

bool TSynchronisationWeb::EtapeModelesBulletins()
{
    // Also run on its own by SyncBulletinModels, where the range starts from whatever bound the
    // last operation left.
    return EtapeTable({.Fin = 63,
                       .Titre = QStringLiteral("Synchronisation des modèles de bulletins"),
                       .Transfert = QStringLiteral("Transfert des modèles de bulletins"),
                       .Integration = QStringLiteral("Intégration des modèles de bulletins"),
                       .Table = QStringLiteral("modele_bulletin"),
                       .MessageCreation = QStringLiteral(
                           "Une erreur s'est produite durant la création des modèles de bulletins"),
                       .Traitement = QStringLiteral("modèles de bulletins"),
                       .Compresse = false,
                       .Ecrit = [](TFichierPlateforme &f, TEcole &e, const TProgressionWeb &p) {
                           // The writer takes the year's models, not the year itself as the other
                           // table writers do.
                           return EcritModelesBulletinsWeb(f, *e.GetModelesBulletins(), p);
                       }});
}

bool TSynchronisationWeb::EtapeBulletinsClasses()
{
    // Shares its title and its processing message with the models step before it; only the
    // transfer, integration and creation texts tell the user which of the two is running.
    return EtapeTable(
        {.Fin = 75,
         .Titre = QStringLiteral("Synchronisation des modèles de bulletins"),
         .Transfert = QStringLiteral("Transfert des modèles de bulletins aux grilles"),
         .Integration = QStringLiteral("Intégration des modèles de bulletins aux grilles"),
         .Table = QStringLiteral("bulletin_classe"),
         .MessageCreation = QStringLiteral(
             "Une erreur s'est produite durant l'attribution des modèles de bulletins aux grilles"),
         .Traitement = QStringLiteral("modèles de bulletins"),
         .Compresse = false,
         .Ecrit = [](TFichierPlateforme &f, TEcole &e, const TProgressionWeb &p) {
             return EcritBulletinsClassesWeb(f, e, p);
         }});
}

bool TSynchronisationWeb::EtapeAttributions()
{
    // The last table range, ending at 88; Parametres runs the report cards after it.
    return EtapeTable({.Fin = 88,
                       .Titre = QStringLiteral("Synchronisation des attributions"),
                       .Transfert = QStringLiteral("Transfert des attributions vers la plateforme web"),
                       .Integration = QStringLiteral("Traitement des attributions sur le web"),
                       .Table = QStringLiteral("attribution"),
                       .MessageCreation = QStringLiteral(
                           "Une erreur s'est produite durant la création de la liste des attributions"),
                       .Traitement = QStringLiteral("attributions"),
                       .Compresse = true,
                       .Ecrit = [](TFichierPlateforme &f, TEcole &e, const TProgressionWeb &p) {
                           return EcritAttributionsWeb(f, e, p);
                       }});
}

// Sends the flagged photos one file per student, so a failure loses only the current one: students
// already imported had their flag cleared, and the next run takes up those still at 1.
bool TSynchronisationWeb::EtapePhotos()
{
    DebutEtape(QStringLiteral("Préparation de la table des photos"), 50);
    TDatabase *db = DataModule1->DBItm;
    QSet<int> aEnvoyer;
    try {
        // Asked before the first UPDATE and inside the try, so an Exception raised here is
        // reported and ends the step with the table untouched.
        ExigeDroit({.Module = ModuleDroit::Lumeval});
        // A photo never sent carries no flag yet: it is to send.
        TQuery marque(db);
        marque.SQL().Add(
            QStringLiteral("UPDATE PHOTO_ELEVE SET FLG_SYNCHRONISE = 1 WHERE FLG_SYNCHRONISE IS NULL"));
        marque.ExecSQL();
        TQuery q(db);
        q.SetRequestLive(false);
        // In SQL a NULL flag does not match "= 1", so this selection depends on the update above
        // having filled the empty flags.
        q.SQL().Add(QStringLiteral("SELECT ELEVE_ID FROM PHOTO_ELEVE WHERE FLG_SYNCHRONISE = 1"));
        q.Open();
        for (; !q.Eof(); q.Next())
            aEnvoyer.insert(q.Fields(0).AsInteger());
    } catch (const Exception &e) {
        Erreur(e.Message());
        return false;
    }
    Libelle(QStringLiteral("Synchronisation des photos d'élèves"));
    int envoyees = 0;
    // Counts the flagged rows, including students the loop passes over, so progress can end short
    // of the total. With 40 flagged and 3 skipped, a range from 38 to 50 stops at 38 + 12 * 37 /
    // 40 = 49.
    const int total = int(aEnvoyer.size());
    for (int c = 0; c < Ecole->NbClasses(); ++c) {
        TClasse *classe = Ecole->GetClasse(c);
        for (int i = 0; i < classe->NbEleves(); ++i) {
            TEleve *eleve = classe->GetEleve(i);
            // Skipped students keep their flag in the table and are looked at again on the next
            // run.
            if (eleve->FlgSortie || !aEnvoyer.contains(eleve->ELEVE_ID))
                continue;
            const QString chemin = CheminFichier();
            try {
                // Gives the "update" action explicitly, where the table steps leave this argument
                // to its default.
                TFichierPlateforme fichier(chemin, QStringLiteral("eleves"), QStringLiteral("update"));
                EcritPhotoWeb(fichier, *eleve);
                fichier.Termine();
            } catch (const Exception &e) {
                Erreur(e.Message());
                Erreur(
                    QStringLiteral("Une erreur s'est produite durant la création de la photo de l'élève ") +
                    eleve->GetNomPrenom() + QLatin1Char(' ') + QString::number(eleve->ELEVE_ID));
                return false;
            }
            int status = 0;
            if (!EnvoieFichierWeb(*m_moteur, chemin, status)) {
                Erreur(MessageTransfertWeb(status));
                return false;
            }
            QString reponse;
            if (!ImporteFichierWeb(*m_moteur, reponse, status)) {
                Erreur(SwTraitement(QStringLiteral("élèves"), status, reponse));
                return false;
            }
            try {
                // Only the platform's import clears it: a photo changed
                // meanwhile was set to 1 again and stays to send.
                TQuery fait(db);
                fait.SQL().Add(QStringLiteral("UPDATE PHOTO_ELEVE SET FLG_SYNCHRONISE = 0 WHERE ELEVE_ID = "
                                              ":iEleve AND FLG_SYNCHRONISE = 1"));
                fait.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleve->ELEVE_ID);
                fait.ExecSQL();
            } catch (const Exception &e) {
                Erreur(e.Message());
                return false;
            }
            // Counted only once the import is accepted and the flag update has run, so the figure
            // shown is of finished photos.
            ++envoyees;
            Progression(eleve->GetNomPrenom(), envoyees, total);
        }
    }
    return true;
}

// Runs the models step alone on the year given to Initialise. Without a year it returns false and
// reports nothing.
bool TSynchronisationWeb::SyncBulletinModels()
{
    if (!Ecole)
        return false;
    return EtapeModelesBulletins();
}

// Packs the engine, the year and the callbacks for the report-card functions. The lambdas capture
// this object, so the context must not outlive it. Ecole is copied as it stands now, which during
// Parametres means the private year.
TContexteBulletinsWeb TSynchronisationWeb::Contexte()
{
    TContexteBulletinsWeb c{*m_moteur};
    c.Ecole = Ecole;
    c.EleveConserve = EleveConserve;
    c.DebutEtape = [this](const QString &titre, int finPlage, bool depuisZero) {
        DebutEtape(titre, finPlage, depuisZero);
    };
    c.Progression = [this](const QString &detail, int position, int maximum) {
        Progression(detail, position, maximum);
    };
    c.Erreur = [this](const QString &message) { Erreur(message); };
    // Without a warning handler the text goes out as an error, so that it is not lost.
    c.Avertissement = [this](const QString &message) {
        if (OnAvertissement)
            OnAvertissement(message);
        else
            Erreur(message);
    };
    c.AjouteLigne = [this](const TLigneBulletinWeb &ligne) {
        if (OnLigne)
            OnLigne(ligne);
    };
    c.ViderListe = [this] {
        if (OnViderListe)
            OnViderListe();
    };
    c.TraiteMessages = [this] {
        if (OnTraiteMessages)
            OnTraiteMessages();
    };
    return c;
}

bool TSynchronisationWeb::Bulletins()
{
    TContexteBulletinsWeb c = Contexte();
    bool ok = false;
    try {
        ok = OperationBulletins(c);
    } catch (const Exception &e) {
        // The context is local, so the counts reached before the exception are copied out here or
        // they would vanish with it.
        NbCotesRecues = c.NbCotesRecues;
        NbCotesEnvoyees = c.NbCotesEnvoyees;
        Erreur(e.Message());
        return false;
    }
    NbCotesRecues = c.NbCotesRecues;
    NbCotesEnvoyees = c.NbCotesEnvoyees;
    if (!ok)
        return false;
    // The closing signals below are raised only on success. A false result returns above without
    // adding a message here.
    Libelle(QStringLiteral("Opération de synchronisation terminée"));
    if (OnPourcentage)
        OnPourcentage(QStringLiteral("100 %"));
    // Parametres raises OnResultat again at its own end, so a handler must accept two calls in one
    // run.
    if (OnResultat)
        OnResultat();
    if (OnTerminee)
        OnTerminee();
    return true;
}

// Sends every table, the photos and the report cards from a freshly built copy of the year
// GlobalParams.ANNEE, not from the caller's object. The caller's site filters are passed on, and
// its year is put back at the end.
bool TSynchronisationWeb::Parametres()
{
    if (OnBarre)
        OnBarre(0, 100);
    try {
        const TEcole *appelant = EcoleAppelant;
        m_ecolePropre = std::make_unique<TEcole>(
            QStringLiteral("0"), GlobalParams.ANNEE, appelant ? appelant->CodeImplantationFiltre : QString(),
            false, TDateTime(), appelant ? appelant->ListeImplantations : std::nullopt, false);
        if (appelant) {
            // The copy keeps the caller's user and restrictions, so working on a private year does
            // not widen what the run may do.
            m_ecolePropre->CodeUtilisateur = appelant->CodeUtilisateur;
            m_ecolePropre->LectureSeule = appelant->LectureSeule;
            m_ecolePropre->RestrictionEducateurs = appelant->RestrictionEducateurs;
        }
    } catch (const Exception &e) {
        // The guard does not exist yet at this point, so the half-made year is dropped by hand;
        // Ecole still points at the caller's.
        m_ecolePropre.reset();
        Erreur(e.Message());
        return false;
    }
    // Declared only once the year is built, and before Ecole is moved, so each exit below restores
    // the caller's year.
    SwRetourAnnee retour{*this, m_ecolePropre};
    Ecole = m_ecolePropre.get();
    // Clears the bounds left by an earlier run, so that the first step starts from 0.
    ProgressionCumulee = 0;
    BorneEtape = 0;
    bool ok = true;
    // Each step stands alone: a refused one does not keep the others from
    // bringing the platform up to date.
    const auto etape = [this, &ok](bool (TSynchronisationWeb::*f)()) {
        try {
            // The step stands to the left of &&, so it runs even when ok is already false. Written
            // the other way round, one refusal would skip all the steps after it.
            ok = (this->*f)() && ok;
        } catch (const Exception &e) {
            Erreur(e.Message());
            ok = false;
        }
    };
    // The order follows the rising ends of the ranges: 13, 25, 38, 50, 63, 75, 88. A step moved
    // out of turn would make the percentage run backwards. A refused step has already opened its
    // range, so the next one still starts in the right place.
    etape(&TSynchronisationWeb::EtapeProfesseurs);
    etape(&TSynchronisationWeb::EtapeMatieres);
    etape(&TSynchronisationWeb::EtapeEleves);
    etape(&TSynchronisationWeb::EtapePhotos);
    etape(&TSynchronisationWeb::EtapeModelesBulletins);
    etape(&TSynchronisationWeb::EtapeBulletinsClasses);
    etape(&TSynchronisationWeb::EtapeAttributions);
    // Contexte reads Ecole, so the report cards work on the private year too.
    etape(&TSynchronisationWeb::Bulletins);
    // Raised whether or not steps failed; only the returned value tells.
    if (OnResultat)
        OnResultat();
    Libelle(QStringLiteral("Opération de synchronisation terminée"));
    ProgressionCumulee = 100;
    return ok;
}

// Takes in a points file from a given path. Unlike Bulletins it installs the information callback,
// copies back only the received count and catches nothing, so an exception reaches the caller.
bool TSynchronisationWeb::IntegreFichierPoints(const QString &chemin)
{
    TContexteBulletinsWeb c = Contexte();
    c.Information = [this](const QString &message) {
        if (OnInformation)
            OnInformation(message);
    };
    const bool ok = ImporteFichierPointsWeb(c, chemin);
    NbCotesRecues = c.NbCotesRecues;
    return ok;
}

// Brackets an operation with its start and end signals. An unknown operation does nothing and
// returns false.
bool TSynchronisationWeb::Run(int operation)
{
    if (OnDebut)
        OnDebut();
    bool ok = false;
    if (operation == RunParametres)
        ok = Parametres();
    else if (operation == RunBulletins)
        ok = Bulletins();
    // The end label and the full bar appear after a failure as well, so the caller must rely on
    // the returned value to know the outcome.
    Libelle(QStringLiteral("Opération de synchronisation terminée"));
    if (OnBarre)
        OnBarre(100, 100);
    return ok;
}
