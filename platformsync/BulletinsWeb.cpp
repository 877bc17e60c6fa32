/*
 * Exchanges report-card grades with the web platform in both directions. A points file is
 * downloaded, checked whole, then applied to the pupils' cards; afterwards the grades changed
 * since the last run go out, one file a class. OperationBulletins chains these steps and stops at
 * the first that fails, while ImporteFichierPointsWeb only runs the reading on a file it is given.
 * The steps share the context: its optional callbacks, its counters and DateServeur, which is
 * taken just before the reading, bounds the sending and becomes the new SYNCH_PTS once everything
 * has succeeded.
 */
#include "platformsync/BulletinsWeb.h"

#include "core/Database.h"
#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/ParamValues.h"
#include "core/SaveTransaction.h"
#include "core/base/ComputerFacts.h"
#include "core/base/Exception.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_ConseilsClasse.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "platformsync/FichierPlateforme.h"
#include "platformsync/FichiersWeb.h"
#include "platformsync/SynchroCotes.h"
#include "platformsync/SynchroLog.h"
#include "platformsync/SynchronisationAutomatique.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <cmath>
#include <vector>

namespace {

// A TDateTime counts in days, so a second and a minute are fractions of 1.
constexpr double kBwSeconde = 1.0 / 86400.0;
constexpr double kBwMinute = 1.0 / 1440.0;

const QString kBwPoints = QStringLiteral("points.xml");
const QString kBwCommentaires = QStringLiteral("commentaires.xml");
// This one name serves the command file and then the points file of each class in turn, so a
// transfer must be over before the next file is written.
const QString kBwCommande = QStringLiteral("fichier.xml");

// The context's callbacks may be left empty: these small wrappers test them first, so the same
// steps run with or without a screen.
void BwEtape(TContexteBulletinsWeb &c, const QString &titre, int finPlage, bool depuisZero = false)
{
    if (c.DebutEtape)
        c.DebutEtape(titre, finPlage, depuisZero);
}

void BwProgression(TContexteBulletinsWeb &c, const QString &detail, int position, int maximum)
{
    if (c.Progression)
        c.Progression(detail, position, maximum);
}

void BwMessages(TContexteBulletinsWeb &c)
{
    if (c.TraiteMessages)
        c.TraiteMessages();
}

// The result is always false, so that a failing step can report and give up in one statement. A
// blank detail is dropped together with the empty line that would precede it.
bool BwErreur(TContexteBulletinsWeb &c, const QString &message, const QString &detail = QString())
{
    if (c.Erreur)
        c.Erreur(detail.trimmed().isEmpty() ? message : message + QStringLiteral("\n\n") + detail.trimmed());
    return false;
}

void BwAjoute(TContexteBulletinsWeb &c, const TLigneBulletinWeb &ligne)
{
    if (c.AjouteLigne)
        c.AjouteLigne(ligne);
}

TDatabase &BwDb(TContexteBulletinsWeb &c)
{
    return c.Moteur.Log().Db();
}

// Unloads a pupil's cards once the loops are done with him, so that a long file does not keep them
// all in memory. Null is accepted, and the context's EleveConserve keeps his cards loaded.
void BwLibere(TContexteBulletinsWeb &c, TEleve *eleve)
{
    if (eleve && eleve != c.EleveConserve)
        eleve->ReleaseBulletins();
}

// Whole seconds: the platform's dates carry no fraction, a stored time may.
qint64 BwSecondes(TDateTime t)
{
    // Rounded, not truncated: a time stored as a fraction of a day may come back a hair under its
    // second, and truncation would then lose a whole second. 9:59:59.8 counts as 10:00:00.
    return std::llround(t.Value() * 86400.0);
}

// A received file never stays under its name once read, so that the next
// download is the only "points.xml" there is; two readings within one second
// would want the same dated name, the second one gets a number after it.
void BwArchive(const QString &chemin)
{
    if (!QFile::exists(chemin))
        return;
    const QDateTime maintenant = QDateTime::currentDateTime();
    // An empty result is taken as a rename that did not happen; only then are the numbered names
    // below tried.
    if (!TFrmSynchronisationAutomatique::ArchiveFichier(chemin, maintenant).isEmpty())
        return;
    const QFileInfo info(chemin);
    // The suffix keeps its dot, so "points.xml" splits into "points" and ".xml" and the date goes
    // between them. Numbers are not padded: the end of the name looks like "-3-5 9h7min2s-2.xml".
    const QString suffixe = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    const QString base = chemin.left(chemin.size() - suffixe.size());
    const QDate d = maintenant.date();
    const QTime h = maintenant.time();
    const QString date = QStringLiteral("-%1-%2-%3 %4h%5min%6s")
                             .arg(d.year())
                             .arg(d.month())
                             .arg(d.day())
                             .arg(h.hour())
                             .arg(h.minute())
                             .arg(h.second());
    // QFile::rename never overwrites: a name already taken returns false and the next number is
    // tried, from 2 to 999. When all fail the file stays where it is, which is why
    // ConnexionBulletinsWeb looks again after calling this.
    for (int i = 2; i < 1000; ++i)
        if (QFile::rename(chemin, base + date + QStringLiteral("-%1").arg(i) + suffixe))
            return;
}

// Reads a whole number or throws, naming the file, the attribute and the record. Empty text is
// refused as well, since toInt does not accept it. The exception leaves the parsing pass, so no
// record of the file has been applied yet.
int BwEntier(const TEnregistrementRecu &e, const char *attribut, int numero, const QString &fichier)
{
    const QString texte = e.Brut(attribut).trimmed();
    bool ok = false;
    const int n = texte.toInt(&ok);
    if (!ok)
        throw Exception(
            QStringLiteral("Le fichier %1 est incorrect : l'attribut %2 « %3 » de l'enregistrement %4 "
                           "n'est pas un nombre.")
                .arg(fichier, QString::fromLatin1(attribut), texte.left(40))
                .arg(numero));
    return n;
}

// A received grade, checked whole before anything is written.
struct BwPoint
{
    // The identifier as received, shown in the result row as long as no pupil's name can replace
    // it.
    QString EleveTexte;
    int EleveId = 0;
    int Periode = 0;
    int MatiereId = 0;
    QString Cote;
    QString Comportement;
    QString Remarque;
    // Stays zero for a record that only carries a council comment and no date; such a record never
    // reaches the comparison of dates.
    TDateTime DateCote;
    // Stored by BwConseils in the class council's follow-up, apart from the report card.
    QString Conseil;
};

// The class councils of the engine's window (yesterday to 60 days after the
// server date), read at the first comment of a reading.
class BwConseils
{
public:
    BwConseils(TDatabase &db, TDateTime serveur) : m_db(db), m_serveur(serveur) {}

    // True when the comment was stored.
    bool Stocke(int eleveId, int annee, int matiereId, const QString &commentaire)
    {
        if (!m_lu)
            Lit();
        // A pupil without a council in the window is not an error: the comment is simply not
        // stored, and the caller learns it from the false.
        const auto date = m_dates.constFind(eleveId);
        if (date == m_dates.cend())
            return false;
        std::unique_ptr<TConseilsClasse> conseils =
            TConseilsClasse::CreateDate(eleveId, annee, nullptr, *date);
        if (conseils->Count() == 0)
            return false;
        TSuivisScolaires *suivis = conseils->GetItem(0)->GetSuivis();
        // A follow-up already there for this subject has its observation replaced; one is made
        // only when none is found.
        TSuiviScolaire *suivi = suivis->FindByMatiere(matiereId);
        if (!suivi)
            suivi = new TSuiviScolaire;
        suivi->MATIERE_ID = matiereId;
        suivi->OBSERVATION = commentaire;
        // Add is called for a found follow-up as well as for a new one, then Save writes;
        // BwApplique and LitCommentairesWeb use the same pair of calls.
        suivis->Add(suivi);
        suivis->Save();
        return true;
    }

private:
    void Lit()
    {
        m_lu = true;
        // The time of day is cut off so that the window does not depend on the hour of the run: at
        // 14:30 on day D it goes from D-1 at midnight to D+60 at midnight, both included.
        const TDateTime jour = TDateTime::FromDate(m_serveur.ToDate());
        TQuery q(&m_db);
        q.SetRequestLive(false);
        q.SQL().Add(QStringLiteral(
            "SELECT ELEVE_ID, DATE_CONSEIL FROM CONSEIL_CLASSE WHERE DATE_CONSEIL >= :dDebut AND "
            "DATE_CONSEIL <= :dFin ORDER BY DATE_CONSEIL"));
        q.ParamByName(QStringLiteral("dDebut")).SetAsDateTime(jour - 1);
        q.ParamByName(QStringLiteral("dFin")).SetAsDateTime(jour + 60);
        q.Open();
        // The rows come in date order and only a pupil's first one is kept, so the earliest
        // council of the window wins: yesterday's is preferred to next week's.
        for (; !q.Eof(); q.Next())
            if (!m_dates.contains(q.Fields(0).AsInteger()))
                m_dates.insert(q.Fields(0).AsInteger(), q.Fields(1).AsDateTime());
    }

    TDatabase &m_db;
    TDateTime m_serveur;
    bool m_lu = false;
    QHash<int, TDateTime> m_dates;
};

// The record's grade, remarks and behaviour grade onto one line and saved,
// all or nothing: a refusal or a failed save puts the line back.
// Models 11 and 12 send their third grade as the behaviour grade: it comes
// back there, not into COTE_COMPORTEMENT.
void BwApplique(TBulletinEleveMatieres &lignes, TBulletinEleveMatiere &ligne, int typeTotal, const BwPoint &p)
{
    // Copied before the first setter runs, because any of the calls below may throw with the line
    // half changed.
    const QString cote = ligne.COTE, comportement = ligne.COTE_COMPORTEMENT, cote3 = ligne.COTE_3,
                  remarques = ligne.GetRemarques();
    try {
        // The platform's decimal point becomes the comma used here: "12.5" is set as "12,5".
        ligne.SetCote(QString(p.Cote).replace(QLatin1Char('.'), QLatin1Char(',')));
        ligne.SetRemarques(p.Remarque);
        if (typeTotal == 11 || typeTotal == 12)
            ligne.SetCote3(p.Comportement);
        else
            ligne.SetCoteComportement(p.Comportement);
        lignes.Add(&ligne);
        // One transaction a line: a grade that fails does not undo those committed before it.
        // Commit is only reached when Save did not throw.
        TSaveTransaction tx;
        lignes.Save();
        tx.Commit();
    } catch (...) {
        // The grades go back straight into the fields, not through the setters that may just have
        // refused a value. Without this the loaded card would show, and a later save could write,
        // a grade that was never stored.
        ligne.COTE = cote;
        ligne.COTE_COMPORTEMENT = comportement;
        ligne.COTE_3 = cote3;
        ligne.SetRemarques(remarques);
        throw;
    }
}

// The pupil's card of the year, made when he has none; null (with `motif`)
// when it cannot be had.
TBulletinEleve *BwBulletin(TContexteBulletinsWeb &c, TEleve &eleve, QString &motif)
{
    // The inner try only deals with a missing card; the outer one also covers a failure of the
    // creation or of the second loading. After a creation the loaded cards are released so that
    // the new one is fetched afresh.
    try {
        try {
            return eleve.GetBulletin();
        } catch (const ENoBulletinEleve &) {
            eleve.CreeBulletin();
            BwLibere(c, &eleve);
            return eleve.GetBulletin();
        }
    } catch (const EDroitRefuse &) {
        // A refused right does not concern one pupil alone: it is rethrown ahead of the general
        // handler, which would otherwise turn it into a mere reason on his row and let the reading
        // go on.
        throw;
    } catch (const Exception &x) {
        motif = x.Message();
        return nullptr;
    }
}

// The counterpart of BwErreur for the readings: it shows nothing and hands the reason to the
// caller, who may pass null when he does not want it.
bool BwRefus(const QString &message, QString *motif)
{
    if (motif)
        *motif = message;
    return false;
}

// Tells whether the record has something for the report card. A council comment alone does not
// count: it has its own path in LitPointsWeb.
bool BwAttenduPoints(const BwPoint &p)
{
    return !p.Cote.isEmpty() || !p.Comportement.isEmpty() || !p.Remarque.isEmpty();
}

} // namespace

// ------------------------------------------------------------ step 1 and 2

QStringList CodesGrillesManquantsWeb(TDatabase &db, int anneeScolaire)
{
    // Looks at the enrolments without a leaving date, and gives each pair of class and grid codes
    // once, however many pupils share it. A NULL code equals nothing in SQL, so an enrolment
    // lacking one is reported too.
    TQuery q(&db);
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT DISTINCT ETUDES.CLASSE_CODE, ETUDES.GRILLE_CODE FROM ETUDES"));
    q.SQL().Add(QStringLiteral("WHERE ETUDES.ANNEE_SCOLAIRE = :nAnnee AND ETUDES.DATE_SORTIE IS NULL"));
    q.SQL().Add(
        QStringLiteral("AND NOT EXISTS (SELECT 1 FROM GRILLE WHERE GRILLE.CLASSE_CODE = ETUDES.CLASSE_CODE "
                       "AND GRILLE.GRILLE_CODE = ETUDES.GRILLE_CODE)"));
    q.SQL().Add(QStringLiteral("ORDER BY ETUDES.CLASSE_CODE, ETUDES.GRILLE_CODE"));
    q.ParamByName(QStringLiteral("nAnnee")).SetAsInteger(anneeScolaire);
    q.Open();
    QStringList paires;
    for (; !q.Eof(); q.Next())
        paires << (q.Fields(0).AsString().trimmed() + QLatin1Char(' ') + q.Fields(1).AsString().trimmed());
    return paires;
}

QString MessageGrillesManquantes(const QStringList &paires)
{
    return QStringLiteral("Les codes grilles suivants sont manquants : ") + QStringLiteral("\n\n") +
           paires.join(QLatin1Char('\n')) + QLatin1Char('\n') +
           QStringLiteral("Ceux-ci ont dû accidentellement être renommés ou effacés.") +
           QStringLiteral("\n\n") +
           QStringLiteral(
               "Afin de continuer la procédure, veuillez recréer ces codes dans VWTLTZVTZ -> Gestion des "
               "codes grille.");
}

// Makes a card for each pupil still enrolled who has none for his present class and grid codes,
// whether he has no card at all or only one from before a change. A card for grid A with an
// enrolment now in grid B, for instance, selects him. Returns the number of cards made.
int CreeBulletinsChangementsClasse(TContexteBulletinsWeb &c)
{
    ExigeDroit({.Module = ModuleDroit::Bulletins});
    if (!c.Ecole)
        return 0;
    TQuery q(&BwDb(c));
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral(
        "SELECT DISTINCT ETUDES.ELEVE_ID FROM ETUDES WHERE ETUDES.ANNEE_SCOLAIRE = :nAnnee AND "
        "ETUDES.DATE_SORTIE IS NULL"));
    q.SQL().Add(QStringLiteral(
        "AND NOT EXISTS (SELECT 1 FROM BULLETIN_ELEVE, BULLETIN_CLASSE WHERE "
        "BULLETIN_ELEVE.ELEVEID = ETUDES.ELEVE_ID AND BULLETIN_ELEVE.ANNEESCOLAIRE = :nAnnee"));
    q.SQL().Add(
        QStringLiteral("AND BULLETIN_CLASSE.BULLETINCLASSEID = BULLETIN_ELEVE.BULLETINCLASSEID AND "
                       "BULLETIN_CLASSE.CODEETUDE = ETUDES.CLASSE_CODE AND BULLETIN_CLASSE.CODEGRILLE = "
                       "ETUDES.GRILLE_CODE)"));
    q.SQL().Add(QStringLiteral("ORDER BY ETUDES.ELEVE_ID"));
    // The name stands twice in the statement, in the outer query and in the subquery, and is bound
    // once for both.
    q.ParamByName(QStringLiteral("nAnnee")).SetAsInteger(c.Ecole->AnneeScolaire);
    q.Open();
    // The identifiers are collected and the query closed before any card is made, so that no
    // cursor stays open on ETUDES during the writes.
    QList<int> eleves;
    for (; !q.Eof(); q.Next())
        eleves << q.Fields(0).AsInteger();
    q.Close();
    int crees = 0;
    for (const int id : eleves) {
        TEleve *eleve = c.Ecole->GetEleveById(id);
        // The database may list a pupil whom the loaded school does not hold or has flagged as
        // gone; he is passed over.
        if (!eleve || eleve->FlgSortie)
            continue;
        try {
            // The card of the old class may be the one loaded.
            if (eleve != c.EleveConserve)
                eleve->ReleaseBulletins();
            // A transaction for each pupil keeps the cards already made when a later one fails.
            TSaveTransaction tx;
            const bool cree = eleve->CreeBulletin() != nullptr;
            tx.Commit();
            if (cree)
                ++crees;
        } catch (const EDroitRefuse &) {
            throw;
        } catch (const Exception &x) {
            // A grid without a model: that pupil's grades wait, the others go.
            c.Moteur.Log().Ajoute(
                2, StatutSynchro::Quio, CurrentUser.NomUtilisateur, GetVersionApplication(),
                GetComputerNameStr(),
                QStringLiteral("Bulletin de %1 non créé : %2").arg(eleve->GetNomPrenom(), x.Message()));
        }
        // Reached after a success and after a logged failure alike, so neither leaves the pupil's
        // cards loaded.
        BwLibere(c, eleve);
    }
    return crees;
}

// -------------------------------------------------------------- step 3

bool ConnexionBulletinsWeb(TContexteBulletinsWeb &c)
{
    const QDir dossier(c.Moteur.GetDossierSynchro());
    BwProgression(c, QStringLiteral("Création du fichier de commande"), 0, 4);
    const QString commande = dossier.filePath(kBwCommande);
    {
        // The inner block matters: the destructor of QFile flushes and closes the file before it
        // is sent.
        QFile f(commande);
        const QByteArray contenu = FichierCommandePoints();
        // A short write counts as a failure too, so a truncated command is never sent.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(contenu) != contenu.size())
            return false;
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    BwProgression(c, QStringLiteral("Envoi du fichier de commande"), 1, 4);
    int status = 0;
    if (!EnvoieFichierWeb(c.Moteur, commande, status))
        return false;
    BwProgression(c, QStringLiteral("Exécution du fichier de commande"), 2, 4);
    // The platform prepares the file; its answer tells nothing more than the
    // download will.
    QString reponse;
    ImporteFichierWeb(c.Moteur, reponse, status);
    BwProgression(c, QStringLiteral("Téléchargement du fichier de points"), 3, 4);
    const QString points = dossier.filePath(kBwPoints);
    // The previous points.xml must be out of the way first. If it could not be renamed the
    // download is not even tried, since old grades could then be read as if they had just arrived.
    BwArchive(points);
    if (QFile::exists(points) || !c.Moteur.TelechargeFichier(kBwPoints, points))
        return false;
    BwProgression(c, QString(), 4, 4);
    return true;
}

// -------------------------------------------------------------- reading

bool LitPointsWeb(TContexteBulletinsWeb &c, const QString &chemin, QString *motif)
{
    ExigeDroit({.Module = ModuleDroit::Bulletins});
    if (c.ViderListe)
        c.ViderListe();
    BwProgression(c, QStringLiteral("Lecture des points"), 1, 100);
    if (!c.Ecole)
        return BwRefus(QStringLiteral("Aucune année scolaire n'est chargée."), motif);

    std::vector<BwPoint> points;
    try {
        int numero = 0;
        const QString nom = QFileInfo(chemin).fileName();
        LitFichierRecu(chemin, [&](const TEnregistrementRecu &e) {
            ++numero;
            BwPoint p;
            p.EleveTexte = e.Brut("eleve");
            p.EleveId = BwEntier(e, "eleve", numero, nom);
            p.Periode = BwEntier(e, "periode", numero, nom);
            p.MatiereId = BwEntier(e, "matiere", numero, nom);
            p.Cote = e.Brut("cote").trimmed();
            p.Comportement = e.Brut("comport").trimmed();
            p.Remarque = e.Remarque("rem").trimmed();
            p.Conseil = e.Texte("cmt_cdc").trimmed();
            // The date is required as soon as there is a grade, a behaviour grade or a remark.
            // With a council comment alone it may be missing, but when given it must still be
            // readable.
            const QString date = e.Brut("d_cote");
            // A grade is compared by its date: without one it cannot be.
            if (BwAttenduPoints(p) || !date.trimmed().isEmpty()) {
                try {
                    p.DateCote = TFrmSynchronisationAutomatique::TexteVersDateHeure(date);
                } catch (const Exception &) {
                    throw Exception(
                        QStringLiteral("Le fichier %1 est incorrect : la date « %2 » de l'enregistrement "
                                       "%3 n'est pas une date.")
                            .arg(nom, date.left(40))
                            .arg(numero));
                }
            }
            points.push_back(std::move(p));
        });
    } catch (const EDroitRefuse &) {
        throw;
    } catch (const Exception &x) {
        return BwRefus(x.Message(), motif);
    }
    // A file without records is a success: it is archived like any other and no row is shown.
    if (points.empty()) {
        BwProgression(c, QString(), 1, 1);
        BwArchive(chemin);
        return true;
    }

    const bool avecConseils = c.Moteur.Parametre(QStringLiteral("SYNCH_CDC")).trimmed() == QLatin1String("1");
    // The callers below set DateServeur beforehand; a zero one makes the reading ask the server
    // itself, so the council window never rests on an empty date.
    const TDateTime serveur = c.DateServeur.IsZero() ? c.Moteur.HeureServeur() : c.DateServeur;
    BwConseils conseils(BwDb(c), serveur);
    TMatieres *matieres = c.Ecole->GetMatieres();
    TEleve *precedent = nullptr;
    const int total = int(points.size());
    for (int i = 0; i < total; ++i) {
        const BwPoint &p = points[std::size_t(i)];
        BwProgression(c, QStringLiteral("Traitement des points"), i + 1, total);
        BwMessages(c);
        TEleve *eleve = c.Ecole->GetEleveById(p.EleveId);
        // The cards stay loaded while consecutive records concern the same pupil and are released
        // when he changes. A file not grouped by pupil gives the same result, with more loading.
        if (precedent && precedent != eleve)
            BwLibere(c, precedent);
        precedent = eleve;
        // An unknown subject only changes the label, to "Matière inconnue (12)" for instance. The
        // record goes on and will usually find no line with that identifier.
        const TMatiere *matiere = matieres ? matieres->FindById(p.MatiereId) : nullptr;
        const QString libelle =
            matiere ? matiere->LIBELLE_OFFICIEL
                    : QStringLiteral("Matière inconnue (") + QString::number(p.MatiereId) + QLatin1Char(')');

        // Remembers that the stored comment has already counted this record, so that a grade taken
        // from the same record does not count it again.
        bool conseilCompte = false;
        if (avecConseils && eleve && matiere && !p.Conseil.isEmpty() &&
            conseils.Stocke(eleve->ELEVE_ID, c.Ecole->AnneeScolaire, p.MatiereId, p.Conseil)) {
            ++c.NbCotesRecues;
            conseilCompte = true;
        }
        const QString classe = eleve && eleve->Classe ? eleve->Classe->GetLibelle() : QString();
        // With nothing for the card, a row appears only if the comment was stored; otherwise the
        // record leaves no trace in the list. A stored comment implies a known pupil, hence the
        // direct use of `eleve`.
        if (!BwAttenduPoints(p)) {
            if (conseilCompte)
                BwAjoute(c, {classe,
                             {eleve->GetNomPrenom(), libelle, QString(), QString(), QString(), p.Conseil},
                             EtatBulletinWeb::Pris});
            continue;
        }
        // The row starts as SansLigne and keeps that state when no line of the period has the
        // subject. Its texts are, in order, the pupil, subject, grade, behaviour grade, remark and
        // council comment.
        TLigneBulletinWeb ligne{QString(),
                                {p.EleveTexte, libelle, p.Cote, p.Comportement, p.Remarque, p.Conseil},
                                EtatBulletinWeb::SansLigne};
        if (!eleve) {
            // Index 4 is the remark's place: the reason for the refusal takes it over here and for
            // an unknown period.
            ligne.SousElements[4] = QStringLiteral("Eleve Inconnu");
            ligne.Etat = EtatBulletinWeb::Inconnu;
            BwAjoute(c, ligne);
            continue;
        }
        QString pourquoi;
        TBulletinEleve *bulletin = BwBulletin(c, *eleve, pourquoi);
        // Two causes give a null period: no card, explained by `pourquoi`, or a card without this
        // period, whose number is then shown.
        TBulletinElevePeriode *periode = bulletin ? bulletin->GetPeriodes()->FindPeriode(p.Periode) : nullptr;
        if (!periode) {
            ligne.SousElements[4] =
                bulletin ? QStringLiteral("Periode inconnue: ") + QString::number(p.Periode) : pourquoi;
            ligne.Etat = EtatBulletinWeb::Inconnu;
            BwAjoute(c, ligne);
            continue;
        }
        ligne.Classe = classe;
        ligne.SousElements[0] = eleve->GetNomPrenom();
        TBulletinEleveMatieres *lignes = periode->GetMatieres();
        const TModeleBulletin *modele = bulletin->GetModeleBulletin();
        const int typeTotal = modele ? modele->TYPE_TOTAL : 0;
        // The loop does not stop at the first match: every line of the period with this subject is
        // compared and may take the grade.
        for (int j = 0; j < lignes->Count(); ++j) {
            TBulletinEleveMatiere *l = lignes->GetItem(j);
            if (!l->MatiereClasse || !l->MatiereClasse->Matiere ||
                l->MatiereClasse->Matiere->Id != p.MatiereId)
                continue;
            // The platform's grade must be strictly later, in whole seconds, to replace the
            // school's; a tie keeps the line. A line stored at 9:59:59.8 and a grade dated
            // 10:00:00 are both 10:00:00, so the line stays.
            if (BwSecondes(l->DATE_MODIF) >= BwSecondes(p.DateCote)) {
                ligne.Etat = EtatBulletinWeb::Garde;
            } else {
                try {
                    BwApplique(*lignes, *l, typeTotal, p);
                    if (!conseilCompte)
                        ++c.NbCotesRecues;
                } catch (const EDroitRefuse &) {
                    throw;
                } catch (const Exception &) {
                    // BwApplique has already put the line back, so a refused or unsaved grade is
                    // reported as kept and the reading goes on.
                    ligne.Etat = EtatBulletinWeb::Garde;
                }
            }
            // Pris is only set while nothing else has been decided. With several matching lines, a
            // single one kept makes the whole row Garde, whatever their order.
            if (ligne.Etat == EtatBulletinWeb::SansLigne)
                ligne.Etat = EtatBulletinWeb::Pris;
        }
        BwAjoute(c, ligne);
    }
    BwLibere(c, precedent);
    // Archived only at the end: an exception on the way leaves the file under its name, although
    // the grades committed before it stay.
    BwArchive(chemin);
    BwProgression(c, QString(), total, total);
    return true;
}

// Fills in the class teacher's comments for one period. As with the points, the file is parsed
// whole before the first write, but no result row is added and an exception while saving ends the
// reading.
bool LitCommentairesWeb(TContexteBulletinsWeb &c, const QString &chemin, QString *motif)
{
    ExigeDroit({.Module = ModuleDroit::Bulletins});
    if (c.ViderListe)
        c.ViderListe();
    BwProgression(c, QStringLiteral("Lecture des commentaires"), 1, 100);
    if (!c.Ecole)
        return BwRefus(QStringLiteral("Aucune année scolaire n'est chargée."), motif);
    struct BwCommentaire
    {
        int EleveId = 0;
        int Periode = 0;
        QString Texte;
    };
    std::vector<BwCommentaire> recus;
    try {
        int numero = 0;
        const QString nom = QFileInfo(chemin).fileName();
        LitFichierRecu(chemin, [&](const TEnregistrementRecu &e) {
            ++numero;
            recus.push_back({BwEntier(e, "ideleve", numero, nom), BwEntier(e, "periode", numero, nom),
                             e.Remarque("remarques").trimmed()});
        });
    } catch (const EDroitRefuse &) {
        throw;
    } catch (const Exception &x) {
        return BwRefus(x.Message(), motif);
    }
    if (recus.empty()) {
        BwProgression(c, QString(), 1, 1);
        BwArchive(chemin);
        return true;
    }
    // The first record sets the period for the whole file: if it says 3, a record for period 2 is
    // skipped without a message.
    const int reference = recus.front().Periode;
    TEleve *precedent = nullptr;
    const int total = int(recus.size());
    for (int i = 0; i < total; ++i) {
        const BwCommentaire &r = recus[std::size_t(i)];
        BwProgression(c, QStringLiteral("Traitement des commentaires"), i + 1, total);
        BwMessages(c);
        if (r.Periode != reference || r.Texte.isEmpty())
            continue;
        TEleve *eleve = c.Ecole->GetEleveById(r.EleveId);
        if (precedent && precedent != eleve)
            BwLibere(c, precedent);
        precedent = eleve;
        if (!eleve)
            continue;
        QString pourquoi;
        TBulletinEleve *bulletin = BwBulletin(c, *eleve, pourquoi);
        TBulletinElevePeriode *periode = bulletin ? bulletin->GetPeriodes()->FindPeriode(reference) : nullptr;
        // Only a blank comment is filled, so a text already present at school is never overwritten
        // by the platform's.
        if (!periode || !periode->GetCommentaireTitulaire().trimmed().isEmpty())
            continue;
        TBulletinElevePeriodes *periodes = bulletin->GetPeriodes();
        periode->SetCommentaireTitulaire(r.Texte);
        try {
            periodes->Add(periode);
            TSaveTransaction tx;
            periodes->Save();
            tx.Commit();
        } catch (...) {
            // The comment was blank before, so emptying it restores the loaded period. The failure
            // then goes up, where LitPointsWeb would have moved on to the next record.
            periode->SetCommentaireTitulaire(QString());
            throw;
        }
    }
    BwLibere(c, precedent);
    BwArchive(chemin);
    BwProgression(c, QString(), total, total);
    return true;
}

// -------------------------------------------------------------- step 7 and 8

TDateTime BorneBassePointsWeb(const QString &synchPts)
{
    bool ok = false;
    const TDateTime derniere = ParseParamDateTime(synchPts.trimmed(), &ok);
    if (!ok || derniere.IsZero())
        return TDateTime();
    return derniere - 30 * kBwMinute;
}

// Sends the grades changed after `borneBasse` and before `borneHaute`, class by class. The first
// failure stops everything; classes already sent remain on the platform.
bool EnvoiePointsModifiesWeb(TContexteBulletinsWeb &c, TDateTime borneBasse, TDateTime borneHaute)
{
    ExigeDroit({.Module = ModuleDroit::Lumeval});
    if (!c.Ecole)
        return BwErreur(c, QStringLiteral("Aucune année scolaire n'est chargée."));
    // The pupils with at least one changed line are found in a single query for the year, then
    // each class's writing is given this set.
    QSet<int> eleves;
    {
        TQuery q(&BwDb(c));
        q.SetRequestLive(false);
        q.SQL().Add(QStringLiteral(
            "SELECT DISTINCT BULLETIN_ELEVE.ELEVEID FROM BULLETIN_ELEVE_MATIERE, BULLETIN_ELEVE"));
        q.SQL().Add(QStringLiteral("WHERE BULLETIN_ELEVE_MATIERE.DATE_MODIF >= :dDebut AND "
                                   "BULLETIN_ELEVE_MATIERE.DATE_MODIF < :dFin"));
        q.SQL().Add(QStringLiteral("AND BULLETIN_ELEVE_MATIERE.BULLETINID = BULLETIN_ELEVE.BULLETINID AND "
                                   "BULLETIN_ELEVE.ANNEESCOLAIRE = :nAnnee"));
        // The lower bound is moved on by a second and then included, while the upper one is
        // excluded: from 9:30 to 12:00, lines from 9:30:01 up to but not including 12:00:00 are
        // read.
        q.ParamByName(QStringLiteral("dDebut")).SetAsDateTime(borneBasse + kBwSeconde);
        q.ParamByName(QStringLiteral("dFin")).SetAsDateTime(borneHaute);
        q.ParamByName(QStringLiteral("nAnnee")).SetAsInteger(c.Ecole->AnneeScolaire);
        q.Open();
        for (; !q.Eof(); q.Next())
            eleves.insert(q.Fields(0).AsInteger());
    }
    const QString chemin = QDir(c.Moteur.GetDossierSynchro()).filePath(kBwCommande);
    const int nombre = c.Ecole->NbClasses();
    for (int i = 0; i < nombre; ++i) {
        BwMessages(c);
        TClasse *classe = c.Ecole->GetClasse(i);
        const QString libelle = classe->GetLibelle();
        int n = 0;
        try {
            TFichierPlateforme f(chemin, QStringLiteral("points"));
            n = EcritPointsModifiesWeb(f, *classe, eleves, borneBasse, borneHaute, c.EleveConserve);
            // The file must be finished before it is compressed below, since the compression reads
            // it back from the disk.
            f.Termine();
        } catch (const EDroitRefuse &) {
            throw;
        } catch (const Exception &x) {
            return BwErreur(
                c,
                QStringLiteral("Une erreur s'est produite durant la création de la liste des points de la "
                               "classe : ") +
                    libelle,
                x.Message());
        }
        // Counted once the file is written, thus before its transfer.
        c.NbCotesEnvoyees += n;
        // A class without changed grades sends nothing; only the progress moves on.
        if (n > 0) {
            QString gz;
            try {
                gz = CompresseFichierGzip(chemin);
            } catch (const Exception &x) {
                return BwErreur(
                    c,
                    QStringLiteral("Une erreur s'est produite durant la création de la liste des points "
                                   "de la classe : ") +
                        libelle,
                    x.Message());
            }
            BwProgression(c, QStringLiteral("Transfert des points vers la plateforme web"), i, nombre);
            int status = 0;
            if (!EnvoieFichierWeb(c.Moteur, gz, status))
                return BwErreur(
                    c, QStringLiteral("Une erreur s'est produite durant le transfert de vos informations "
                                      "vers le web (Code Erreur : %1)")
                           .arg(status));
            BwProgression(c, QStringLiteral("Traitement des points sur la plateforme web"), i, nombre);
            QString reponse;
            // The platform must process this file before the next class is sent. Unlike in
            // ConnexionBulletinsWeb, the outcome of the import counts here and its answer is
            // shown.
            if (!ImporteFichierWeb(c.Moteur, reponse, status))
                return BwErreur(
                    c,
                    QStringLiteral("Une erreur s'est produite durant le traitement des points de la classe "
                                   "%1 sur le web (Code Erreur : %2)")
                            .arg(libelle)
                            .arg(status) +
                        QLatin1Char('\n') + reponse);
        }
        BwProgression(c, libelle, i + 1, nombre);
    }
    return true;
}

// Stores the date in the parameter's existing row; when there is none, nothing is inserted and the
// result is false.
bool MemoriseSynchPtsWeb(TFrmSynchronisationAutomatique &moteur, TDateTime quand)
{
    TDatabase &db = moteur.Log().Db();
    TQuery q(&db);
    q.SQL().Add(QStringLiteral("UPDATE PARAM SET VALEUR = :sValeur WHERE CODE_PARAM = :sCode"));
    q.ParamByName(QStringLiteral("sValeur")).SetAsString(FormatParamDateTime(quand));
    q.ParamByName(QStringLiteral("sCode")).SetAsString(QStringLiteral("SYNCH_PTS"));
    q.ExecSQL();
    if (q.RowsAffected() < 1)
        return false;
    // The application's copy in memory follows only if the engine works on the application's own
    // database; the date of another one must not leak into it.
    if (DataModule1 && DataModule1->DBItm == &db)
        GlobalParams.SYNCH_PTS = quand;
    moteur.RechargeParametres();
    return true;
}

// -------------------------------------------------------------- operation

bool OperationBulletins(TContexteBulletinsWeb &c)
{
    c.NbCotesRecues = 0;
    c.NbCotesEnvoyees = 0;
    // Runs one step and turns a false or an Exception into the step's message, with the
    // exception's text or whatever the step put in `detail` beneath it.
    const auto etape = [&](const QString &message, const std::function<bool(QString &)> &corps) {
        QString detail;
        try {
            if (corps(detail))
                return true;
        } catch (const Exception &x) {
            detail = x.Message();
        }
        return BwErreur(c, message, detail);
    };
    try {
        // Both rights are required before anything starts; otherwise a missing one could stop the
        // run after part of the work, with received grades already applied.
        ExigeDroit({.Module = ModuleDroit::Lumeval});
        ExigeDroit({.Module = ModuleDroit::Bulletins});
    } catch (const EDroitRefuse &x) {
        return BwErreur(c, x.Message());
    }
    if (!c.Ecole)
        return BwErreur(c, QStringLiteral("Aucune année scolaire n'est chargée."));

    BwEtape(c, QStringLiteral("Vérification du paramètrage Quio..."), -1);
    const QStringList manquants = CodesGrillesManquantsWeb(BwDb(c), c.Ecole->AnneeScolaire);
    if (!manquants.isEmpty()) {
        if (c.Avertissement)
            c.Avertissement(MessageGrillesManquantes(manquants));
        return false;
    }

    BwEtape(c, QStringLiteral("Vérification des changements de classe"), 10);
    // Comes before the reading so that a pupil who changed class already has the card of his new
    // class when his grades arrive.
    if (!etape(QStringLiteral("La vérification des changements de classe a échoué."), [&](QString &) {
            CreeBulletinsChangementsClasse(c);
            return true;
        }))
        return false;

    BwEtape(c, QStringLiteral("Connexion à Lumeval..."), 25, true);
    if (!etape(MessageBulletinsWeb::Connexion, [&](QString &) { return ConnexionBulletinsWeb(c); }))
        return false;

    BwEtape(c, QStringLiteral("Intégration des points dans Quio"), 50);
    const QDir dossier(c.Moteur.GetDossierSynchro());
    if (!etape(MessageBulletinsWeb::InjectionPoints, [&](QString &detail) {
            // Taken before the first grade is applied. A change dated at or after this instant is
            // outside this run's sending and inside the next one's.
            c.DateServeur = c.Moteur.HeureServeur();
            return LitPointsWeb(c, dossier.filePath(kBwPoints), &detail);
        }))
        return false;

    BwEtape(c, QStringLiteral("Validation des points"), 51);
    if (!etape(MessageBulletinsWeb::Validation, [&](QString &detail) {
            QString reponse;
            // The platform is told "ok" only after the points were read without failure; a run
            // stopped earlier never sends this confirmation.
            if (AppelApiWeb(c.Moteur, QStringLiteral("/api/private/statut-synchro.php"),
                            {{QStringLiteral("action"), QStringLiteral("ok")}}, reponse))
                return true;
            // The answer is added to the message only when no service address is set; otherwise
            // the step's own message stands alone.
            if (UrlApiWeb().isEmpty())
                detail = reponse;
            return false;
        }))
        return false;

    if (c.Moteur.Parametre(QStringLiteral("SYNCH_COM")).trimmed() == QLatin1String("1")) {
        BwEtape(c, QStringLiteral("Récupération des commentaires"), 61);
        const QString commentaires = dossier.filePath(kBwCommentaires);
        if (!etape(MessageBulletinsWeb::RecuperationCommentaires, [&](QString &detail) {
                QString reponse;
                // Whatever the platform made of the request, what it left to
                // download is read; only a request that reached nobody fails.
                if (!AppelApiWeb(c.Moteur, QStringLiteral("/api/private/commentaire-titulaire.php"),
                                 {{QStringLiteral("id"), QStringLiteral("1")}}, reponse) &&
                    !reponse.contains(QStringLiteral("status_code"))) {
                    if (UrlApiWeb().isEmpty())
                        detail = reponse;
                    return false;
                }
                // The result of the download is not tested, so a previous file is moved away
                // first: the reading that follows must not find old comments under this name.
                BwArchive(commentaires);
                c.Moteur.TelechargeFichier(kBwCommentaires, commentaires);
                return true;
            }))
            return false;
        BwEtape(c, QStringLiteral("Intégration des commentaires"), 71);
        if (!etape(MessageBulletinsWeb::InjectionCommentaires,
                   [&](QString &detail) { return LitCommentairesWeb(c, commentaires, &detail); }))
            return false;
    }

    BwEtape(c, QStringLiteral("Intégration des points sur la plateforme"), 100);
    // With SYNCH_PTS at 10:00 and this run's DateServeur at 12:00, the lines from 9:30:01 to just
    // before 12:00:00 go out and 12:00 is stored; the next run starts at 11:30:01.
    const TDateTime borneBasse = BorneBassePointsWeb(c.Moteur.Parametre(QStringLiteral("SYNCH_PTS")));
    if (!etape(MessageBulletinsWeb::EnvoiPoints,
               [&](QString &) { return EnvoiePointsModifiesWeb(c, borneBasse, c.DateServeur); }))
        return false;

    if (!MemoriseSynchPtsWeb(c.Moteur, c.DateServeur))
        return BwErreur(c, MessageBulletinsWeb::DateSynchro);
    return true;
}

// Reads a points file chosen by the caller and nothing more: no confirmation to the platform, no
// sending, and SYNCH_PTS is left alone.
bool ImporteFichierPointsWeb(TContexteBulletinsWeb &c, const QString &chemin)
{
    QString motif;
    bool lu = false;
    try {
        c.DateServeur = c.Moteur.HeureServeur();
        lu = LitPointsWeb(c, chemin, &motif);
    } catch (const Exception &x) {
        // A refusal returned by the reading and an exception, including one from asking the
        // server's time, end in the same message with their own reason.
        motif = x.Message();
    }
    if (!lu)
        return BwErreur(c, MessageBulletinsWeb::InjectionPoints, motif);
    if (c.Information)
        c.Information(MessageBulletinsWeb::Terminee);
    return true;
}
