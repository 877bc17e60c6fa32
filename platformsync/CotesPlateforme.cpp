/*
 * Exchanges grades and class-teacher comments with the platform, and completes the report cards
 * those exchanges and the module results rely on. An exchange receives first and sends afterwards:
 * a received value goes onto a card only when it is newer than the local one, then the local
 * values changed since the last exchange are written to a file and uploaded. The date of the
 * exchange is a server time read before receiving and stored as the last step, so a failure leaves
 * the old date and the next exchange covers the same period again. Cards are loaded onto the
 * pupils as they are needed and released soon after, to keep memory bounded over a whole school.
 */
#include "platformsync/CotesPlateforme.h"

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/SaveTransaction.h"
#include "core/ParamValues.h"
#include "core/base/ComputerFacts.h"
#include "core/base/Exception.h"
#include "model/evaluation/Class_BulletinEleveMatiereDetails.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_ConseilsClasse.h"
#include "model/evaluation/Class_LogMatiereEleve.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "platformsync/FichierPlateforme.h"
#include "platformsync/SynchroLog.h"
#include "platformsync/SynchronisationAutomatique.h"

#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QSet>
#include <vector>

namespace {

// The numbers under which verdicts and log lines are filed: receiving and sending have their own,
// for the grades and for the comments.
constexpr int kCotesModuleRecu = 1;
constexpr int kCotesModuleEnvoi = 2;
constexpr int kCotesModuleCommentairesRecus = 14;
constexpr int kCotesModuleCommentairesEnvoi = 15;
// Dates count in days, so a second and a minute are fractions of a day that can be added to them.
constexpr double kCotesSeconde = 1.0 / 86400.0;
constexpr double kCotesMinute = 1.0 / 1440.0;

// The queries run on the connection of the engine's log, so the work follows the engine it was
// given.
TDatabase &CotesDb(TFrmSynchronisationAutomatique &moteur)
{
    return moteur.Log().Db();
}

void CotesProgression(TFrmSynchronisationAutomatique &moteur, int position, int maximum, const QString &element,
                      const QString &titre)
{
    // An engine that is not interactive reports nothing, so the steps may call this without asking
    // first.
    if (moteur.Interactif() && moteur.OnProgression)
        moteur.OnProgression(position, maximum, element, titre);
}

bool CotesRequete(TFrmSynchronisationAutomatique &moteur, int module, const QString &action, const QString &option,
                  const QString &valeur, QString *reponseLue = nullptr)
{
    int status = 0;
    QString reponse;
    moteur.ExecuteRequete(action, option, valeur, status, reponse);
    // The reply is handed over before the verdict, so the caller has it even when the request is
    // refused.
    if (reponseLue)
        *reponseLue = reponse;
    return moteur.JugeRequete(module, status, reponse);
}

// The outcome of this request is ignored: it is sent on paths that have already failed. Where the
// platform's agreement counts, setstatut goes through CotesRequete instead.
void CotesStatut(TFrmSynchronisationAutomatique &moteur, const QString &option, bool ok)
{
    int status = 0;
    QString reponse;
    moteur.ExecuteRequete(QStringLiteral("setstatut"), option, ok ? QStringLiteral("ok") : QStringLiteral("nok"),
                          status, reponse);
}

void CotesJournal(TFrmSynchronisationAutomatique &moteur, int module, int statut, const QString &message)
{
    moteur.Log().Ajoute(module, statut, CurrentUser.NomUtilisateur, GetVersionApplication(), GetComputerNameStr(),
                        message);
}

// The lower bound used when no earlier exchange is known: for 2023, 15 August 2023.
TDateTime CotesQuinzeAout(int annee)
{
    return TDateTime::EncodeDate(annee, 8, 15);
}

TDateTime CotesDateParam(TFrmSynchronisationAutomatique &moteur, const char *code)
{
    // A missing or unreadable parameter gives the null date, which the callers take as "never
    // exchanged".
    bool ok = false;
    const TDateTime d = ParseParamDateTime(moteur.Parametre(QString::fromLatin1(code)), &ok);
    return ok ? d : TDateTime();
}

// With 12, the result is the number followed by the plural text, which must therefore begin with
// its own space.
QString CotesAccords(int n, const QString &zero, const QString &un, const QString &plusieurs)
{
    if (n == 0)
        return zero;
    if (n == 1)
        return un;
    return QString::number(n) + plusieurs;
}

// The current card, else the other card of the year; null when the pupil
// has none at all. Any other refusal reaches the caller.
TBulletinEleve *CotesBulletin(TEleve &eleve)
{
    try {
        return eleve.GetBulletin();
    } catch (const ENoBulletinEleve &) {
        return eleve.GetAncienBulletin();
    }
}

// The result list, written whole or not at all, then archived.
void CotesSauveResultats(TFrmSynchronisationAutomatique &moteur, const QStringList &resultats)
{
    const QString chemin = moteur.GetDossierSynchro() + QLatin1Char('/') + kFichierResultatsPoints;
    QSaveFile f(chemin);
    if (!f.open(QIODevice::WriteOnly))
        throw Exception(QStringLiteral("Impossible d'écrire le fichier « %1 » : %2").arg(chemin, f.errorString()));
    // The list holds pupils' names, grades and remarks, so the file is readable by its owner
    // alone.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    for (const QString &ligne : resultats)
        f.write(ligne.toUtf8() + "\r\n");
    // The writes above are not tested one by one: QSaveFile remembers a failed write and commit
    // then returns false, leaving the former file in place.
    if (!f.commit())
        throw Exception(QStringLiteral("Impossible d'écrire le fichier « %1 » : %2").arg(chemin, f.errorString()));
    TFrmSynchronisationAutomatique::ArchiveFichier(chemin);
}

// One received grade record as the list and the rejected marks need it.
struct CotesRecu
{
    // The numbers are kept with the text they came from. An identifier such as "12a" converts to 0
    // and finds nobody, but the result list can still show what was received.
    int EleveId = 0;
    QString EleveTexte;
    int MatiereId = 0;
    QString MatiereTexte;
    int Periode = 0;
    QString PeriodeTexte;
    QString Cote;
    QString Comportement;
    QString CoteMax;
    // Two readings of the same element: the raw one goes to the result list and to the test for an
    // empty record, the other to the card and the rejected marks.
    QString RemarqueBrute;
    QString Remarque;
    QString DateTexte;
    QString Conseil;
};

// The class-council window: the first council of each pupil from yesterday
// to 60 days on, read once per integration.
class CotesConseils
{
public:
    CotesConseils(TFrmSynchronisationAutomatique &moteur, TDateTime aujourdhui)
        : m_moteur(moteur), m_aujourdhui(aujourdhui)
    {
    }
    // True when the comment was stored into an empty follow-up.
    bool Stocke(int eleveId, int annee, int matiereId, const QString &commentaire)
    {
        // The dates are read at the first comment that needs them, so a file without council
        // comments costs no query.
        if (!m_lu)
            Lit();
        const auto date = m_dates.constFind(eleveId);
        if (date == m_dates.cend())
            return false;
        std::unique_ptr<TConseilsClasse> conseils = TConseilsClasse::CreateDate(eleveId, annee, nullptr, *date);
        if (conseils->Count() == 0)
            return false;
        TConseilClasse *conseil = conseils->GetItem(0);
        TSuivisScolaires *suivis = conseil->GetSuivis();
        TSuiviScolaire *suivi = suivis->FindByMatiere(matiereId);
        // A subject without a follow-up gets one. It is handed to Add again below once its text is
        // set, like a follow-up that already existed, and Save comes last.
        if (!suivi) {
            suivi = new TSuiviScolaire;
            suivi->MATIERE_ID = matiereId;
            suivis->Add(suivi);
        }
        // A text already entered for the council is not replaced. The caller learns from the false
        // result that the comment was not stored.
        if (!suivi->OBSERVATION.isEmpty())
            return false;
        suivi->OBSERVATION = commentaire;
        suivis->Add(suivi);
        suivis->Save();
        return true;
    }

private:
    void Lit()
    {
        m_lu = true;
        // The time of day is dropped so that the window is made of whole days. On 10 March at
        // 14:30 it runs from 9 March 00:00 to 9 May 00:00, both included.
        const TDateTime jour = TDateTime::FromDate(m_aujourdhui.ToDate());
        TQuery q(&CotesDb(m_moteur));
        q.SetRequestLive(false);
        q.SQL().Add(QStringLiteral("SELECT ELEVE_ID, DATE_CONSEIL FROM CONSEIL_CLASSE WHERE DATE_CONSEIL >= :dDebut AND "
                                   "DATE_CONSEIL <= :dFin ORDER BY DATE_CONSEIL"));
        q.ParamByName(QStringLiteral("dDebut")).SetAsDateTime(jour - 1);
        q.ParamByName(QStringLiteral("dFin")).SetAsDateTime(jour + 60);
        q.Open();
        // The rows come in date order, so the first one met for a pupil is the earliest council;
        // the later ones are passed over.
        for (; !q.Eof(); q.Next())
            if (!m_dates.contains(q.Fields(0).AsInteger()))
                m_dates.insert(q.Fields(0).AsInteger(), q.Fields(1).AsDateTime());
    }

    TFrmSynchronisationAutomatique &m_moteur;
    TDateTime m_aujourdhui;
    // Kept apart from m_dates, for which empty is a valid result: otherwise a school without a
    // council in the window would be queried again at each comment.
    bool m_lu = false;
    QHash<int, TDateTime> m_dates;
};

// The record's values onto one line and saved, all or nothing: each setter
// tests its value before the next one runs, and a refusal or a failed save
// puts back what was there.
void CotesApplique(TBulletinEleveMatieres &lignes, TBulletinEleveMatiere &ligne, int typeTotal, const CotesRecu &r)
{
    // Copied before the first setter runs, because a refusal by the third setter comes after two
    // values have already changed.
    const QString cote = ligne.COTE, comportement = ligne.COTE_COMPORTEMENT, cote3 = ligne.COTE_3,
                  coteAt = ligne.COTE_AT, remarques = ligne.GetRemarques();
    try {
        // Grades arrive with a decimal point and are kept with a comma: "12.5" becomes "12,5".
        ligne.SetCote(QString(r.Cote).replace(QLatin1Char('.'), QLatin1Char(',')));
        // Types 11 and 12 keep the behaviour mark in COTE_3. CotesElementsModele sends it from the
        // same field for these types, so the two choices must stay together.
        if (typeTotal == 11 || typeTotal == 12)
            ligne.SetCote3(r.Comportement);
        else
            ligne.SetCoteComportement(r.Comportement);
        ligne.SetCoteAT(r.CoteMax);
        ligne.SetRemarques(r.Remarque);
        lignes.Add(&ligne);
        lignes.Save();
    } catch (...) {
        // The marks go straight into the fields, past the setters' tests, so that putting them
        // back is not refused. The card stays loaded for the pupil's next record, whose save could
        // otherwise write the rejected values.
        ligne.COTE = cote;
        ligne.COTE_COMPORTEMENT = comportement;
        ligne.COTE_3 = cote3;
        ligne.COTE_AT = coteAt;
        ligne.SetRemarques(remarques);
        throw;
    }
}

// The model-type elements of a sent line, in the platform's order.
void CotesElementsModele(TFichierPlateforme &f, int typeTotal, TBulletinEleveMatiere &ligne,
                         TBulletinElevePeriode &periode)
{
    const double coteTotale = periode.GetCoteTotale();
    const double coteComportement = periode.GetCoteComportementMax();
    const int typeComportement = periode.GetTypeCoteComportement();
    QString cote3;
    ligne.GetCote3Formatee(cote3);
    // The behaviour scale depends on the period: type 1 is marked out of the period's total, type
    // 2 uses letters up to TB, and for another type the two elements are left out.
    const auto comportementParType = [&] {
        if (typeComportement == 1) {
            f.Texte("type_comportement", QStringLiteral("0"));
            f.Decimal("max_cote_comportement", coteTotale);
        } else if (typeComportement == 2) {
            f.Texte("type_comportement", QStringLiteral("2"));
            f.Texte("max_cote_comportement", QStringLiteral("TB"));
        }
    };
    // Type 12 writes some element names more than once: max_cote is TB, then 0, then the period's
    // total unless TYPE_MATIERE is 1. Order and repetition are part of what the platform receives,
    // so the calls cannot be merged or sorted. A line without a class subject gets the full set.
    if (typeTotal == 12) {
        f.Texte("max_cote", QStringLiteral("TB"));
        f.Texte("max_cote", QStringLiteral("0"));
        f.Texte("comportement", cote3);
        f.Texte("type_comportement", QStringLiteral("1"));
        f.Texte("max_cote_comportement", QStringLiteral("TB"));
        if (!ligne.MatiereClasse || ligne.MatiereClasse->TYPE_MATIERE != 1) {
            f.Texte("type_cote", QStringLiteral("0"));
            f.Decimal("max_cote", coteTotale);
            f.Texte("comportement", cote3);
            comportementParType();
        }
        return;
    }
    // Type 11 is the second half of type 12 on its own: a numeric grade, with the behaviour mark
    // taken from COTE_3.
    if (typeTotal == 11) {
        f.Texte("type_cote", QStringLiteral("0"));
        f.Decimal("max_cote", coteTotale);
        f.Texte("comportement", cote3);
        comportementParType();
        return;
    }
    // There is no return in this branch, unlike the two above: the common elements below follow
    // these in the same record.
    if (typeTotal == 13) {
        f.Texte("type_cote", QString());
        f.Texte("comportement", ligne.COTE_COMPORTEMENT);
        f.Texte("type_comportement", QString());
        f.Texte("max_cote", ligne.COTE_AT);
        f.Texte("max_cote_comportement", QString());
    }
    f.Texte("type_cote", QStringLiteral("0"));
    f.Texte("comportement", ligne.COTE_COMPORTEMENT);
    f.Texte("type_comportement", QStringLiteral("0"));
    f.Decimal("max_cote", coteTotale);
    f.Decimal("max_cote_comportement", coteComportement);
}

// Each pupil of the list in his own transaction; a failure is logged and the
// next pupil goes on.
int CotesCompleteEleves(TFrmSynchronisationAutomatique &moteur, TEcole &ecole, const QList<int> &eleves,
                        const std::function<void(TEleve &)> &complete)
{
    // Counts the pupils whose transaction was committed; those skipped or failed are not in it.
    int faits = 0;
    for (const int id : eleves) {
        TEleve *eleve = ecole.GetEleveById(id);
        if (!eleve || eleve->FlgSortie)
            continue;
        try {
            // The card's own saves join it; a failure rolls this pupil back.
            TSaveTransaction tx;
            complete(*eleve);
            tx.Commit();
            ++faits;
        } catch (const Exception &x) {
            CotesJournal(moteur, kCotesModuleEnvoi, StatutSynchro::Quio,
                         QStringLiteral("Bulletin de %1 non complété : %2").arg(eleve->GetNomPrenom(), x.Message()));
        }
        // Done after a success and after a failure alike. After a rollback, the cards in memory
        // may hold rows the database no longer has, so they must be read again.
        eleve->ReleaseBulletins();
    }
    return faits;
}

QList<int> CotesListeEleves(TFrmSynchronisationAutomatique &moteur, const QStringList &sql, int annee)
{
    // The SQL given must contain :nAnnee, which may appear several times and is set once. The
    // identifiers are copied into a list, so this query is finished before the pupils'
    // transactions start.
    TQuery q(&CotesDb(moteur));
    q.SetRequestLive(false);
    for (const QString &l : sql)
        q.SQL().Add(l);
    q.ParamByName(QStringLiteral("nAnnee")).SetAsInteger(annee);
    q.Open();
    QList<int> out;
    for (; !q.Eof(); q.Next())
        out << q.Fields(0).AsInteger();
    return out;
}

} // namespace

// ------------------------------------------------------------- received grades

void IntegrePoints(TFrmSynchronisationAutomatique &moteur, TEcole &ecole, bool &fait, const QString &fichier,
                   QStringList &resultats, TEleve *eleveGarde)
{
    // Stays false if an exception leaves the method. The result lines are added to the list given,
    // which is not emptied here. The cards of eleveGarde are not released, for a caller still
    // using them; the other pupils' are.
    fait = false;
    const QString chemin =
        fichier.isEmpty() ? moteur.GetDossierSynchro() + QStringLiteral("/points.xml") : fichier;
    const TDateTime aujourdhui = moteur.HeureServeur();
    const QString titre = QStringLiteral("Réception des cotes");
    CotesProgression(moteur, 1, 100, QStringLiteral("Analyse des points reçus"), titre);

    std::vector<CotesRecu> recus;
    // The whole file is read before a card is touched, so an exception while reading it leaves the
    // grades as they were.
    LitFichierRecu(chemin, [&](const TEnregistrementRecu &e) {
        CotesRecu r;
        r.EleveTexte = e.Brut("eleve");
        r.EleveId = r.EleveTexte.trimmed().toInt();
        r.MatiereTexte = e.Brut("matiere");
        r.MatiereId = r.MatiereTexte.trimmed().toInt();
        r.PeriodeTexte = e.Brut("periode");
        r.Periode = r.PeriodeTexte.trimmed().toInt();
        r.Cote = e.Brut("cote").trimmed();
        r.Comportement = e.Brut("comport").trimmed();
        r.CoteMax = e.Brut("cote_max").trimmed();
        r.RemarqueBrute = e.Brut("rem").trimmed();
        r.Remarque = e.Remarque("rem").trimmed();
        r.DateTexte = e.Brut("d_cote");
        r.Conseil = e.Texte("cmt_cdc").trimmed();
        recus.push_back(std::move(r));
    });
    // A file without records is a success: it is neither archived nor followed by a result list.
    if (recus.empty()) {
        CotesProgression(moteur, 1, 1, QString(), titre);
        fait = true;
        return;
    }

    const bool avecConseils = moteur.Parametre(QStringLiteral("SYNCH_CDC")).trimmed() == QLatin1String("1");
    CotesConseils conseils(moteur, aujourdhui);
    TLogMatiereEleve rejets;
    TMatieres *matieres = ecole.GetMatieres();
    TEleve *precedent = nullptr;
    const int total = int(recus.size());
    for (int i = 0; i < total; ++i) {
        const CotesRecu &r = recus[std::size_t(i)];
        CotesProgression(moteur, i + 1, total, QStringLiteral("Traitement des points reçus"), titre);
        TEleve *eleve = ecole.GetEleveById(r.EleveId);
        // Cards are released when the pupil changes, so following records of one pupil share a
        // single load. A file that is not grouped by pupil still works, but loads the cards again.
        if (precedent && precedent != eleve && precedent != eleveGarde)
            precedent->ReleaseBulletins();
        precedent = eleve;
        const TMatiere *matiere = matieres ? matieres->FindById(r.MatiereId) : nullptr;
        const QString libelle = matiere ? matiere->LIBELLE_OFFICIEL
                                        : QStringLiteral("Matière inconnue (") + r.MatiereTexte + QLatin1Char(')');
        TDateTime dateCote;
        // An unreadable date is noted and not reported at once, because an unknown pupil or a
        // record without a grade is dealt with first and does not need it.
        bool dateLue = true;
        try {
            dateCote = TFrmSynchronisationAutomatique::TexteVersDateHeure(r.DateTexte);
        } catch (const Exception &) {
            dateLue = false;
        }
        // Keeps the refused mark for later use. When the date could not be read, the null date
        // goes with it.
        const auto rejette = [&] {
            rejets.Log(r.EleveId, r.Periode, r.MatiereId, dateCote, r.Cote, r.Comportement, r.Remarque, r.Conseil);
        };
        const QString classe = eleve && eleve->Classe ? eleve->Classe->GetLibelle() : QString();
        const QString nom = eleve ? eleve->GetNomPrenom() : r.EleveTexte;
        // A line has nine fields: class, pupil, subject, period, grade, behaviour, remark, council
        // comment, status. The status must stay last, since SynchronisePoints counts the anomalies
        // by reading the text after the last bar; a bar inside a remark does not disturb that.
        const auto ligneResultat = [&](const QString &sujet, const QString &remarque, const QString &conseil,
                                       const QString &statut, bool avecCotes = true) {
            resultats << QStringList{classe,
                                     nom,
                                     sujet,
                                     r.PeriodeTexte,
                                     avecCotes ? r.Cote : QString(),
                                     avecCotes ? r.Comportement : QString(),
                                     remarque,
                                     conseil,
                                     statut}
                             .join(QLatin1Char('|'));
        };

        // The council comment is stored before the grade is judged and does not depend on it: it
        // may be stored even when the grade is then kept out as too old or refused.
        bool conseilStocke = false;
        if (avecConseils && eleve && matiere && !r.Conseil.isEmpty())
            conseilStocke = conseils.Stocke(eleve->ELEVE_ID, ecole.AnneeScolaire, r.MatiereId, r.Conseil);

        if (!eleve) {
            resultats << QStringList{QString(), r.EleveTexte, libelle, r.PeriodeTexte, r.Cote, r.Comportement,
                                     QStringLiteral("Eleve Inconnu"), r.Conseil, StatutCoteRecue::Anomalie}
                             .join(QLatin1Char('|'));
            rejette();
            continue;
        }
        // A record that carries no grade, behaviour or remark must stop here: applied to a line,
        // its empty values would wipe the marks already there.
        if (r.Cote.isEmpty() && r.Comportement.isEmpty() && r.RemarqueBrute.isEmpty()) {
            if (conseilStocke)
                ligneResultat(libelle, QString(), r.Conseil, StatutCoteRecue::Ecrite, false);
            continue;
        }
        // Without a date the received mark cannot be compared with the local one, so it is refused
        // and not written blindly.
        if (!dateLue) {
            ligneResultat(libelle, r.RemarqueBrute, r.Conseil, StatutCoteRecue::Anomalie);
            rejette();
            continue;
        }
        TBulletinEleve *bulletin = nullptr;
        try {
            bulletin = CotesBulletin(*eleve);
        } catch (const Exception &) {
            bulletin = nullptr;
        }
        if (!bulletin) {
            // The file goes on: one pupil's missing card holds no other
            // pupil's grade back.
            ligneResultat(libelle,
                          QStringLiteral("Impossible de traiter le bulletin de ") + eleve->GetNomPrenom() +
                              QStringLiteral(" : ") + classe,
                          r.Conseil, StatutCoteRecue::Anomalie);
            rejette();
            continue;
        }
        TBulletinElevePeriode *periode = bulletin->GetPeriodes()->FindPeriode(r.Periode);
        if (!periode)
            continue;
        TBulletinEleveMatieres *lignes = periode->GetMatieres();
        const TModeleBulletin *modele = bulletin->GetModeleBulletin();
        // A card without a model is handled as type 0, which takes the ordinary behaviour field.
        const int typeTotal = modele ? modele->TYPE_TOTAL : 0;
        bool trouvee = false;
        // The search goes on after a match, so if several lines carry the subject, each is
        // compared and written by its own date.
        for (int j = 0; j < lignes->Count(); ++j) {
            TBulletinEleveMatiere *ligne = lignes->GetItem(j);
            if (!ligne->MatiereClasse || !ligne->MatiereClasse->Matiere ||
                ligne->MatiereClasse->Matiere->Id != r.MatiereId)
                continue;
            // Set before the dates are compared: a line kept because it is newer was still found,
            // and must not be reported below as a subject the pupil lacks.
            trouvee = true;
            // Equal times keep the local grade. With a line changed at 10:00:00, a mark dated
            // 10:00:00 is listed as kept and one dated 10:00:01 is written.
            if (ligne->DATE_MODIF >= dateCote) {
                ligneResultat(libelle, r.RemarqueBrute, r.Conseil, StatutCoteRecue::Gardee);
                continue;
            }
            try {
                CotesApplique(*lignes, *ligne, typeTotal, r);
                ligneResultat(libelle, r.RemarqueBrute, r.Conseil, StatutCoteRecue::Ecrite);
            } catch (const Exception &) {
                // CotesApplique has already put the old values back, so the line only needs to be
                // listed and the mark kept aside before the next record.
                ligneResultat(libelle, r.RemarqueBrute, r.Conseil, StatutCoteRecue::Anomalie);
                rejette();
            }
        }
        if (!trouvee) {
            ligneResultat(QStringLiteral("Matiere non attribuée : ") + libelle, r.RemarqueBrute, r.Conseil,
                          StatutCoteRecue::Anomalie);
            rejette();
        }
    }
    if (precedent && precedent != eleveGarde)
        precedent->ReleaseBulletins();
    // The grades are stored by now, so the received file is put away first. If writing the result
    // list then throws, fait is already true.
    TFrmSynchronisationAutomatique::ArchiveFichier(chemin);
    fait = true;
    CotesSauveResultats(moteur, resultats);
}

bool IntegrePointsFichier(TFrmSynchronisationAutomatique &moteur, TEcole &ecole, const QString &fichier,
                          QStringList &resultats, TEleve *eleve)
{
    bool fait = false;
    // Exceptions go through to the caller here, whereas RecoitPoints turns them into a verdict.
    // The pupil given keeps the cards already loaded.
    IntegrePoints(moteur, ecole, fait, fichier, resultats, eleve);
    return fait;
}

bool RecoitPoints(TFrmSynchronisationAutomatique &moteur, TEcole &ecole, QStringList &resultats)
{
    resultats.clear();
    QString reponse;
    if (!CotesRequete(moteur, kCotesModuleRecu, QStringLiteral("download"), QStringLiteral("points"),
                      GetComputerNameStr(), &reponse))
        return false;
    // The platform answers this when it has nothing to deliver. That is a success, with no
    // download and an empty result list.
    if (reponse.contains(QStringLiteral("record = \"0\"")))
        return true;
    const QString chemin = moteur.GetDossierSynchro() + QStringLiteral("/points.xml");
    // The download request above makes the platform prepare the file; fetching it is a second step
    // with its own failure, which is also told to the platform.
    if (!moteur.TelechargeFichier(QStringLiteral("points.xml"), chemin)) {
        moteur.JugeReponse(kCotesModuleRecu, 701);
        CotesStatut(moteur, QStringLiteral("points"), false);
        return false;
    }
    try {
        bool fait = false;
        IntegrePoints(moteur, ecole, fait, chemin, resultats, nullptr);
        return fait;
    } catch (const Exception &x) {
        moteur.JugeReponse(kCotesModuleRecu, 720, x.Message());
        CotesStatut(moteur, QStringLiteral("points"), false);
        return false;
    }
}

// ---------------------------------------------------------------- sent grades

QSet<int> ListeElevesCotesModifiees(TEcole &ecole, TDateTime debut, TDateTime fin)
{
    if (debut.IsZero())
        debut = CotesQuinzeAout(GlobalParams.ANNEE);
    TQuery q(DataModule1->DBItm);
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT DISTINCT BULLETIN_ELEVE.ELEVEID FROM BULLETIN_ELEVE_MATIERE, BULLETIN_ELEVE"));
    q.SQL().Add(QStringLiteral("WHERE DATE_MODIF >= :dDebut AND DATE_MODIF < :dFin"));
    q.SQL().Add(QStringLiteral("AND BULLETIN_ELEVE_MATIERE.BULLETINID = BULLETIN_ELEVE.BULLETINID AND "
                               "BULLETIN_ELEVE.ANNEESCOLAIRE = :nAnnee"));
    // The start is moved one second on and the end one minute on: from 08:00:00 to 10:00:00, lines
    // dated from 08:00:01 to before 10:01:00 count. EnvoiePoints moves the bounds by the same
    // amounts for EcritPointsClasse. This query only picks the pupils; the lines are tested again
    // by date there.
    q.ParamByName(QStringLiteral("dDebut")).SetAsDateTime(debut + kCotesSeconde);
    q.ParamByName(QStringLiteral("dFin")).SetAsDateTime(fin + kCotesMinute);
    q.ParamByName(QStringLiteral("nAnnee")).SetAsInteger(ecole.AnneeScolaire);
    q.Open();
    QSet<int> eleves;
    for (; !q.Eof(); q.Next())
        eleves.insert(q.Fields(0).AsInteger());
    return eleves;
}

int EcritPointsClasse(TEcole &ecole, TFichierPlateforme &fichier, TClasse &classe, const QSet<int> &eleves,
                      TDateTime fin, TDateTime debut)
{
    // The changed pupils' cards read ahead, this class's and then the next
    // classes' up to a lot: a few statements for many small classes, each
    // pupil's cards released once written.
    constexpr int kCotesLot = 256;
    // Pupils whose cards are already in memory are left out, which is how a class read ahead by an
    // earlier call costs nothing when its turn comes.
    QList<TEleve *> aLire;
    const auto ajouteClasse = [&](const TClasse &c) {
        for (int i = 0; i < c.NbEleves(); ++i)
            if (TEleve *eleve = c.GetEleve(i);
                eleve && eleves.contains(eleve->ELEVE_ID) &&
                eleve->Cache.Slot(TCacheEleve::Bulletins).IsEmpty())
                aLire << eleve;
    };
    // This class is added whole, whatever its size. The limit is tested between classes, so with
    // 250 pupils listed a next class with 20 changed pupils is still added, making 270.
    ajouteClasse(classe);
    if (!aLire.isEmpty()) {
        // Turns true after the present class has been passed, so that class is not added twice and
        // the earlier ones, already written, are not read again.
        bool suivantes = false;
        for (int c = 0; c < ecole.NbClasses() && aLire.size() < kCotesLot; ++c) {
            TClasse *autre = ecole.GetClasse(c);
            if (suivantes)
                ajouteClasse(*autre);
            suivantes = suivantes || autre == &classe;
        }
        PrechargeBulletins(aLire);
    }
    int n = 0;
    for (int i = 0; i < classe.NbEleves(); ++i) {
        TEleve *eleve = classe.GetEleve(i);
        if (!eleve || !eleves.contains(eleve->ELEVE_ID))
            continue;
        TBulletinEleve *bulletin = nullptr;
        try {
            try {
                // A pupil still enrolled gets a card when there is none; a pupil who has left is
                // skipped, so that the export creates nothing for them.
                bulletin = eleve->GetBulletin();
            } catch (const ENoBulletinEleve &) {
                if (eleve->FlgSortie)
                    continue;
                bulletin = eleve->CreeBulletin();
            }
        } catch (const Exception &) {
            // A card that cannot be loaded or created holds back this pupil's lines alone; the
            // class file goes on.
            eleve->ReleaseBulletins();
            continue;
        }
        if (!bulletin)
            continue;
        const TModeleBulletin *modele = bulletin->GetModeleBulletin();
        const int typeTotal = modele ? modele->TYPE_TOTAL : 0;
        TBulletinElevePeriodes *periodes = bulletin->GetPeriodes();
        for (int p = 0; p < periodes->Count(); ++p) {
            TBulletinElevePeriode *periode = periodes->GetItem(p);
            TBulletinEleveMatieres *lignes = periode->GetMatieres();
            for (int j = 0; j < lignes->Count(); ++j) {
                TBulletinEleveMatiere *ligne = lignes->GetItem(j);
                // The bounds are used as given, both included: the caller has already moved them.
                if (ligne->DATE_MODIF < debut || ligne->DATE_MODIF > fin)
                    continue;
                QString cote;
                ligne->GetCoteFormatee(cote);
                fichier.DebutEnregistrement();
                // The record number starts again from 0 in each class file, and its final value is
                // the number of records returned. A line without a subject is sent with subject 0.
                fichier.Entier("id", n);
                fichier.Entier("ideleve", eleve->ELEVE_ID);
                fichier.Entier("idmatiere", ligne->MatiereClasse && ligne->MatiereClasse->Matiere
                                                ? ligne->MatiereClasse->Matiere->Id
                                                : 0);
                fichier.Entier("periode", periode->PERIODE_NUM);
                fichier.Texte("cote", cote);
                CotesElementsModele(fichier, typeTotal, *ligne, *periode);
                fichier.Texte("remarques", ligne->GetRemarques());
                fichier.DateHeure("date_cote", ligne->DATE_MODIF);
                fichier.FinEnregistrement();
                ++n;
            }
        }
        eleve->ReleaseBulletins();
    }
    return n;
}

int CreeBulletinsManquants(TFrmSynchronisationAutomatique &moteur, TEcole &ecole)
{
    // A card counts only if its class and grid are those of the enrolment. A pupil who changed
    // class during the year therefore appears here even with a card from the former class.
    const QList<int> eleves = CotesListeEleves(
        moteur,
        {QStringLiteral("SELECT DISTINCT ETUDES.ELEVE_ID FROM ETUDES WHERE ETUDES.ANNEE_SCOLAIRE = :nAnnee AND "
                        "ETUDES.DATE_SORTIE IS NULL"),
         QStringLiteral("AND NOT EXISTS (SELECT 1 FROM BULLETIN_ELEVE, BULLETIN_CLASSE WHERE BULLETIN_ELEVE.ELEVEID = "
                        "ETUDES.ELEVE_ID AND BULLETIN_ELEVE.ANNEESCOLAIRE = :nAnnee"),
         QStringLiteral("AND BULLETIN_CLASSE.BULLETINCLASSEID = BULLETIN_ELEVE.BULLETINCLASSEID AND "
                        "BULLETIN_CLASSE.CODEETUDE = ETUDES.CLASSE_CODE AND BULLETIN_CLASSE.CODEGRILLE = "
                        "ETUDES.GRILLE_CODE)"),
         QStringLiteral("ORDER BY ETUDES.ELEVE_ID")},
        ecole.AnneeScolaire);
    return CotesCompleteEleves(moteur, ecole, eleves, [](TEleve &eleve) {
        // The cards in memory are dropped first, so the new card is not built beside stale ones.
        eleve.ReleaseBulletins();
        eleve.CreeBulletin();
    });
}

int CreeLignesMatieresManquantes(TFrmSynchronisationAutomatique &moteur, TEcole &ecole)
{
    // Takes cards without a single subject line, for enrolled pupils outside FLG_FONDAMENTAL 1; a
    // null flag counts as outside. Cards with some lines are left to CompleteMatieresBulletins.
    const QList<int> eleves = CotesListeEleves(
        moteur,
        {QStringLiteral("SELECT DISTINCT ETUDES.ELEVE_ID FROM ETUDES, BULLETIN_ELEVE WHERE ETUDES.ANNEE_SCOLAIRE = "
                        ":nAnnee AND ETUDES.DATE_SORTIE IS NULL"),
         QStringLiteral("AND (ETUDES.FLG_FONDAMENTAL IS NULL OR ETUDES.FLG_FONDAMENTAL <> 1)"),
         QStringLiteral("AND BULLETIN_ELEVE.ELEVEID = ETUDES.ELEVE_ID AND BULLETIN_ELEVE.ANNEESCOLAIRE = :nAnnee"),
         QStringLiteral("AND NOT EXISTS (SELECT 1 FROM BULLETIN_ELEVE_MATIERE WHERE "
                        "BULLETIN_ELEVE_MATIERE.BULLETINID = BULLETIN_ELEVE.BULLETINID)"),
         QStringLiteral("ORDER BY ETUDES.ELEVE_ID")},
        ecole.AnneeScolaire);
    return CotesCompleteEleves(moteur, ecole, eleves, [](TEleve &eleve) {
        if (TBulletinEleve *b = CotesBulletin(eleve))
            b->MetAJourMatieres();
    });
}

int CompleteMatieresBulletins(TFrmSynchronisationAutomatique &moteur, TEcole &ecole)
{
    // Takes cards that already have a line but lack one of the subjects of their class and grid.
    // Only subjects without a ROOT_MATIERECLASSE count, so a missing sub-subject alone does not
    // select a pupil. The MATIEREID of a card line is compared with MATIERESCLASSEID, the subject
    // as given to the class.
    const QList<int> eleves = CotesListeEleves(
        moteur,
        {QStringLiteral("SELECT DISTINCT ETUDES.ELEVE_ID FROM ETUDES, BULLETIN_ELEVE, MATIERES_CLASSES"),
         QStringLiteral("WHERE ETUDES.ANNEE_SCOLAIRE = :nAnnee AND ETUDES.DATE_SORTIE IS NULL"),
         QStringLiteral("AND BULLETIN_ELEVE.ELEVEID = ETUDES.ELEVE_ID AND BULLETIN_ELEVE.ANNEESCOLAIRE = :nAnnee"),
         QStringLiteral("AND MATIERES_CLASSES.ANNEESCOLAIRE = :nAnnee AND MATIERES_CLASSES.CODEETUDE = "
                        "ETUDES.CLASSE_CODE AND MATIERES_CLASSES.CODEGRILLE = ETUDES.GRILLE_CODE"),
         QStringLiteral("AND MATIERES_CLASSES.ROOT_MATIERECLASSE IS NULL"),
         QStringLiteral("AND EXISTS (SELECT 1 FROM BULLETIN_ELEVE_MATIERE WHERE BULLETIN_ELEVE_MATIERE.BULLETINID = "
                        "BULLETIN_ELEVE.BULLETINID)"),
         QStringLiteral("AND NOT EXISTS (SELECT 1 FROM BULLETIN_ELEVE_MATIERE WHERE "
                        "BULLETIN_ELEVE_MATIERE.BULLETINID = BULLETIN_ELEVE.BULLETINID AND "
                        "BULLETIN_ELEVE_MATIERE.MATIEREID = MATIERES_CLASSES.MATIERESCLASSEID)"),
         QStringLiteral("ORDER BY ETUDES.ELEVE_ID")},
        ecole.AnneeScolaire);
    return CotesCompleteEleves(moteur, ecole, eleves, [](TEleve &eleve) {
        if (TBulletinEleve *b = CotesBulletin(eleve))
            b->MetAJourMatieres();
    });
}

bool EnvoiePoints(TFrmSynchronisationAutomatique &moteur, TEcole &ecole, int &envoyees, TDateTime debut)
{
    envoyees = 0;
    // Another year than the platform's sends nothing, and no verdict is recorded here.
    if (moteur.GetAnneeScolairePlateforme() != moteur.AnneeAffichee())
        return false;
    try {
        CotesProgression(moteur, 1, 100, QStringLiteral("Recherche des cotes modifiées"), QStringLiteral("Cotes Quio"));
        // The order matters: cards must exist before lines can be put on them. The end of the
        // period is read after these steps, so that rows they have just dated are not later than
        // it.
        CreeBulletinsManquants(moteur, ecole);
        CreeLignesMatieresManquantes(moteur, ecole);
        CompleteMatieresBulletins(moteur, ecole);
        const TDateTime fin = moteur.HeureServeur();
        if (debut.IsZero())
            debut = CotesQuinzeAout(moteur.Parametre(QStringLiteral("ANNEE")).trimmed().toInt());
        const QSet<int> eleves = ListeElevesCotesModifiees(ecole, debut, fin);
        const QString chemin = moteur.GetDossierSynchro() + QStringLiteral("/points.xml");
        const int nombreClasses = ecole.NbClasses();
        for (int i = 0; i < nombreClasses; ++i) {
            TClasse *classe = ecole.GetClasse(i);
            int n = 0;
            {
                // The inner block ends the file object before the file is compressed. The same
                // path is used for each class, so a class's file is gone once the next one starts.
                TFichierPlateforme f(chemin, QStringLiteral("points"));
                n = EcritPointsClasse(ecole, f, *classe, eleves, fin + kCotesMinute, debut + kCotesSeconde);
                f.Termine();
            }
            if (n == 0) {
                CotesProgression(moteur, i + 1, nombreClasses, classe->GetLibelle(),
                                 QStringLiteral("Création de la liste des cotes"));
                continue;
            }
            // Added before the upload, so after a failure the count includes the class that was
            // being sent.
            envoyees += n;
            const QString gz = CompresseFichierGzip(chemin);
            CotesProgression(moteur, i + 1, nombreClasses, QString(),
                             QStringLiteral("Envoi de la liste des points d'Quio"));
            int status = 0;
            moteur.EnvoieFichier(gz, status);
            if (GlobalParams.ModeDebug) {
                // In debug mode each class's file is kept under its index. QFile::rename does not
                // replace an existing file, so the copy of an earlier run is removed first.
                const QString garde = gz + QStringLiteral(".%1").arg(i);
                QFile::remove(garde);
                QFile::rename(gz, garde);
            }
            // Stopping here leaves the earlier classes already delivered. As no date is stored
            // after a failure, they are sent again by the next exchange.
            if (!moteur.JugeReponse(kCotesModuleEnvoi, status))
                return false;
            // Sending the file does not finish the delivery: this request follows each one, before
            // the next class's file is sent.
            if (!CotesRequete(moteur, kCotesModuleEnvoi, QStringLiteral("upload"), QStringLiteral("points"),
                              GetComputerNameStr()))
                return false;
        }
        return true;
    } catch (const Exception &x) {
        moteur.JugeReponse(kCotesModuleEnvoi, 722, x.Message());
        CotesStatut(moteur, QStringLiteral("points"), false);
        return false;
    }
}

bool SynchronisePoints(TFrmSynchronisationAutomatique &moteur, TEcole &ecole, QStringList &resultats,
                       bool depuisDebutAnnee)
{
    if (moteur.GetAnneeScolairePlateforme() != moteur.AnneeAffichee())
        return false;
    // Read again so that the last exchange date is the stored one, even if it changed since the
    // engine loaded its parameters.
    moteur.RechargeParametres();
    if (!moteur.TestConnexion())
        return moteur.JugeReponse(kCotesModuleRecu, 700);
    if (!moteur.VerifieVersion())
        return false;
    // Never exchanged: from the start of the year.
    const TDateTime derniere = CotesDateParam(moteur, "SYNCH_PTS");
    // The period reaches 30 minutes back before the last exchange: from 10:00 it starts at 09:30.
    // Lines in the overlap may be sent twice, which is preferred to missing one.
    const TDateTime debut = depuisDebutAnnee || derniere.IsZero() ? CotesQuinzeAout(moteur.AnneeAffichee())
                                                                  : derniere - 30 * kCotesMinute;
    // Read before receiving, because it becomes the stored date: a grade entered while the
    // exchange runs is later than it and belongs to the next one. EnvoiePoints reads its own,
    // later end.
    const TDateTime fin = moteur.HeureServeur();
    if (!RecoitPoints(moteur, ecole, resultats))
        return false;
    // This verdict records how many records were handled; its result does not decide whether the
    // exchange goes on.
    moteur.JugeReponse(kCotesModuleRecu, 800,
                       CotesAccords(int(resultats.size()), QStringLiteral("Pas de nouvelles cotes disponibles"),
                                    QStringLiteral("1 enregistrement traité"),
                                    QStringLiteral(" enregistrements traités")));
    int anomalies = 0;
    // Anomalies are counted and reported but do not stop the sending: the refused marks have been
    // kept by the integration.
    for (const QString &l : resultats)
        if (l.section(QLatin1Char('|'), -1) == StatutCoteRecue::Anomalie)
            ++anomalies;
    if (anomalies > 0)
        moteur.JugeReponse(kCotesModuleRecu, 750, QStringLiteral("%1 enregistrements en anomalies").arg(anomalies));
    int envoyees = 0;
    if (!EnvoiePoints(moteur, ecole, envoyees, debut))
        return false;
    // The platform must accept the end of the exchange before the date is stored. If it refuses,
    // the next exchange starts from the old date.
    if (!CotesRequete(moteur, kCotesModuleEnvoi, QStringLiteral("setstatut"), QStringLiteral("points"),
                      QStringLiteral("ok"))) {
        moteur.JugeReponse(kCotesModuleEnvoi, 724);
        return false;
    }
    moteur.JugeReponse(kCotesModuleEnvoi, 800,
                       CotesAccords(envoyees, QStringLiteral("Pas de cote envoyée"), QStringLiteral("1 cote envoyée"),
                                    QStringLiteral(" cotes envoyées")));
    return moteur.MemoriseDateSynchro(kCotesModuleEnvoi, fin);
}

// ------------------------------------------------------------------- comments

namespace {

struct CotesCommentaireRecu
{
    // The records are filled by position, so the order of these fields must match the list given
    // to push_back.
    int EleveId = 0;
    int Periode = 0;
    QString DateTexte;
    QString Texte;
};

int CotesIntegreCommentaires(TFrmSynchronisationAutomatique &moteur, TEcole &ecole, const QString &chemin,
                             QStringList &resultats)
{
    const QString titre = QStringLiteral("Réception des commentaires");
    CotesProgression(moteur, 1, 100, QStringLiteral("Analyse des commentaires reçus"), titre);
    std::vector<CotesCommentaireRecu> recus;
    LitFichierRecu(chemin, [&](const TEnregistrementRecu &e) {
        recus.push_back({e.Brut("ideleve").trimmed().toInt(), e.Brut("periode").trimmed().toInt(), e.Brut("date"),
                         e.Remarque("remarques")});
    });
    int ecrits = 0;
    const int total = int(recus.size());
    for (int i = 0; i < total; ++i) {
        const CotesCommentaireRecu &r = recus[std::size_t(i)];
        CotesProgression(moteur, i + 1, total, QStringLiteral("Traitement des commentaires reçus"), titre);
        TEleve *eleve = ecole.GetEleveById(r.EleveId);
        // Unlike a grade, a comment for an unknown pupil, a missing card or a missing period is
        // passed over without a result line. No card is created and the year's other card is not
        // tried.
        if (!eleve)
            continue;
        TBulletinEleve *bulletin = nullptr;
        try {
            bulletin = eleve->GetBulletin();
        } catch (const Exception &) {
            continue;
        }
        TBulletinElevePeriode *periode = bulletin ? bulletin->GetPeriodes()->FindPeriode(r.Periode) : nullptr;
        if (!periode) {
            eleve->ReleaseBulletins();
            continue;
        }
        // An unreadable date is not caught here: the exception ends the integration and
        // SynchroniseCommentaires reports the step as failed.
        const TDateTime date = TFrmSynchronisationAutomatique::TexteVersDateHeure(r.DateTexte);
        // The newer side wins, by its full date and time.
        if (periode->DATE_MODIF >= date ||
            periode->GetCommentaireTitulaire().trimmed() == r.Texte.trimmed()) {
            eleve->ReleaseBulletins();
            continue;
        }
        // Reached only when the received comment is newer and its text differs once outer spaces
        // are removed, so an identical text does not rewrite the period.
        periode->SetCommentaireTitulaire(r.Texte);
        bulletin->GetPeriodes()->Add(periode);
        bulletin->GetPeriodes()->Save();
        // The platform's time stays the comment's: the next exchange then
        // compares the two sides' own dates.
        TQuery q(&CotesDb(moteur));
        // Must come after Save, so that the date left in the row is the platform's and not one set
        // while saving. The copy in memory is given the same date below.
        q.SQL().Add(QStringLiteral("UPDATE BULLETIN_ELEVE_PERIODE SET DATE_MODIF = :dDate WHERE BULLETINID = :nBulletin "
                                   "AND PERIODE_NUM = :nPeriode"));
        q.ParamByName(QStringLiteral("dDate")).SetAsDateTime(date);
        q.ParamByName(QStringLiteral("nBulletin")).SetAsInteger(bulletin->Id);
        q.ParamByName(QStringLiteral("nPeriode")).SetAsInteger(r.Periode);
        q.ExecSQL();
        periode->DATE_MODIF = date;
        resultats << r.Texte;
        ++ecrits;
        eleve->ReleaseBulletins();
    }
    return ecrits;
}

bool CotesEnvoieCommentaires(TFrmSynchronisationAutomatique &moteur, TEcole &ecole, int &n, TDateTime fin,
                             TDateTime debut)
{
    CotesProgression(moteur, 1, 100, QStringLiteral("Recherche des commentaires modifiés"),
                     QStringLiteral("Commentaire Quio"));
    // The first exchange takes the comments of the whole year.
    if (debut.IsZero())
        debut = CotesQuinzeAout(moteur.AnneeAffichee());
    const QString chemin = moteur.GetDossierSynchro() + QStringLiteral("/commentaires.xml");
    {
        TFichierPlateforme f(chemin, QStringLiteral("commentaires"));
        TQuery q(&CotesDb(moteur));
        q.SetRequestLive(false);
        q.SQL().Add(QStringLiteral("SELECT BULLETIN_ELEVE.ELEVEID, BULLETIN_ELEVE_PERIODE.PERIODE_NUM"));
        q.SQL().Add(QStringLiteral("FROM BULLETIN_ELEVE_PERIODE, BULLETIN_ELEVE, ETUDES"));
        // The start is included and the end is not. When the next exchange starts from this one's
        // end, a comment dated exactly then is sent once, by the second of the two.
        q.SQL().Add(QStringLiteral("WHERE BULLETIN_ELEVE_PERIODE.DATE_MODIF >= :dDebut AND "
                                   "BULLETIN_ELEVE_PERIODE.DATE_MODIF < :dFin"));
        q.SQL().Add(QStringLiteral("AND BULLETIN_ELEVE_PERIODE.BULLETINID = BULLETIN_ELEVE.BULLETINID AND "
                                   "BULLETIN_ELEVE.ANNEESCOLAIRE = :nAnnee"));
        q.SQL().Add(QStringLiteral("AND BULLETIN_ELEVE.ELEVEID = ETUDES.ELEVE_ID AND ETUDES.ANNEE_SCOLAIRE = :nAnnee "
                                   "AND ETUDES.DATE_SORTIE IS NULL"));
        q.SQL().Add(QStringLiteral("ORDER BY BULLETIN_ELEVE.ELEVEID, BULLETIN_ELEVE_PERIODE.PERIODE_NUM"));
        q.ParamByName(QStringLiteral("dDebut")).SetAsDateTime(debut);
        q.ParamByName(QStringLiteral("dFin")).SetAsDateTime(fin);
        q.ParamByName(QStringLiteral("nAnnee")).SetAsInteger(moteur.AnneeAffichee());
        q.Open();
        n = q.RecordCount();
        for (; !q.Eof(); q.Next()) {
            TEleve *eleve = ecole.GetEleveById(q.Fields(0).AsInteger());
            if (!eleve)
                continue;
            TBulletinEleve *bulletin = nullptr;
            try {
                // The query only gives pupil and period; the text is read through the pupil's
                // card, and a card that cannot be loaded leaves its comment out of the file.
                bulletin = eleve->GetBulletin();
            } catch (const Exception &) {
                continue;
            }
            TBulletinElevePeriode *periode = bulletin->GetPeriodes()->FindPeriode(q.Fields(1).AsInteger());
            if (periode) {
                f.DebutEnregistrement();
                f.Entier("ideleve", eleve->ELEVE_ID);
                f.Entier("periode", periode->PERIODE_NUM);
                f.Texte("comportement", QString());
                f.Texte("remarques", periode->GetCommentaireTitulaire());
                f.DateHeure("date_modif", periode->DATE_MODIF);
                f.FinEnregistrement();
            }
            eleve->ReleaseBulletins();
        }
        f.Termine();
    }
    // The file goes uncompressed, unlike the grades, and is sent even when it holds no record. It
    // must be closed first, which the block above ensures.
    int status = 0;
    moteur.EnvoieFichier(chemin, status);
    if (!moteur.JugeReponse(kCotesModuleCommentairesEnvoi, status))
        return false;
    return CotesRequete(moteur, kCotesModuleCommentairesEnvoi, QStringLiteral("upload"),
                        QStringLiteral("commentaires"), GetComputerNameStr());
}

} // namespace

bool SynchroniseCommentaires(TFrmSynchronisationAutomatique &moteur, TEcole &ecole, QStringList &resultats)
{
    const QString option = QStringLiteral("commentaires");
    if (moteur.GetAnneeScolairePlateforme() != moteur.AnneeAffichee())
        return false;
    moteur.RechargeParametres();
    if (!moteur.TestConnexion())
        return moteur.JugeReponse(kCotesModuleCommentairesRecus, 700);
    // The null date is passed on as it is; CotesEnvoieCommentaires turns it into the start of the
    // year. There is no 30 minute margin here.
    const TDateTime debut = CotesDateParam(moteur, "SYNCH_COMM");
    const TDateTime fin = moteur.HeureServeur();

    resultats.clear();
    QString reponse;
    if (!CotesRequete(moteur, kCotesModuleCommentairesRecus, QStringLiteral("download"), option, GetComputerNameStr(),
                      &reponse))
        return false;
    // Nothing to receive skips the download and goes straight to the sending. The file received
    // and the file sent share one path, so receiving must be finished before the sending writes
    // it.
    if (!reponse.contains(QStringLiteral("record = \"0\""))) {
        const QString chemin = moteur.GetDossierSynchro() + QStringLiteral("/commentaires.xml");
        if (!moteur.TelechargeFichier(QStringLiteral("commentaires.xml"), chemin)) {
            moteur.JugeReponse(kCotesModuleCommentairesRecus, 701);
            CotesStatut(moteur, option, false);
            return false;
        }
        try {
            // The count returned is not needed: one result line is added for each comment written.
            CotesIntegreCommentaires(moteur, ecole, chemin, resultats);
        } catch (const Exception &x) {
            moteur.JugeReponse(kCotesModuleCommentairesRecus, 720, x.Message());
            CotesStatut(moteur, option, false);
            return false;
        }
    }
    moteur.JugeReponse(kCotesModuleCommentairesRecus, 800,
                       CotesAccords(int(resultats.size()), QStringLiteral("Pas de nouveau commentaire disponible"),
                                    QStringLiteral("1 enregistrement traité"),
                                    QStringLiteral(" enregistrements traités")));
    int n = 0;
    try {
        if (!CotesEnvoieCommentaires(moteur, ecole, n, fin, debut))
            return false;
    } catch (const Exception &x) {
        // A comment that cannot be written fails the step: no date stored.
        moteur.JugeReponse(kCotesModuleCommentairesEnvoi, 733, x.Message());
        CotesStatut(moteur, option, false);
        return false;
    }
    // As for the grades, the date is stored only after the platform has agreed that the exchange
    // is complete.
    if (!CotesRequete(moteur, kCotesModuleCommentairesEnvoi, QStringLiteral("setstatut"), option,
                      QStringLiteral("ok"))) {
        moteur.JugeReponse(kCotesModuleCommentairesEnvoi, 734);
        return false;
    }
    moteur.JugeReponse(kCotesModuleCommentairesEnvoi, 800,
                       CotesAccords(n, QStringLiteral("Pas de commentaire envoyé"),
                                    QStringLiteral("1 commentaire envoyé"), QStringLiteral(" commentaires envoyés")));
    return moteur.MemoriseDateSynchro(kCotesModuleCommentairesEnvoi, fin);
}

// ------------------------------------------------------------- module results

bool CreeResultatsModules(TFrmSynchronisationAutomatique &moteur, TEcole &ecole, bool annonceFin)
{
    TEleveMatiereModules liste(ecole.AnneeScolaire);
    // The pupils whose cards are in memory. The list is emptied when a sixteenth pupil would join
    // it, so at most 15 are loaded at once, while neighbouring entries for one pupil share a load.
    QList<TEleve *> charges;
    const auto libere = [&] {
        for (TEleve *e : charges)
            e->ReleaseBulletins();
        charges.clear();
    };
    for (int i = 0; i < liste.Count(); ++i) {
        const TEleveMatiereModule *m = liste.GetItem(i);
        CotesProgression(moteur, i + 1, liste.Count(), QString(), QString());
        TEleve *eleve = ecole.GetEleveById(m->ELEVE_ID);
        if (!eleve)
            continue;
        if (!charges.contains(eleve)) {
            if (charges.size() > 14)
                libere();
            charges << eleve;
        }
        // Looks in the first period alone, where the module results are attached. It gives null
        // when there is no card, no period or no line for the subject, and lets the exception for
        // a missing card through to the caller.
        const auto ligneDe = [&]() -> TBulletinEleveMatiere * {
            TBulletinEleve *b = eleve->GetBulletin();
            TBulletinElevePeriodes *periodes = b ? b->GetPeriodes() : nullptr;
            TBulletinElevePeriode *premiere = periodes && periodes->Count() > 0 ? periodes->GetItem(0) : nullptr;
            return premiere ? premiere->GetMatieres()->GetByMatiere(m->MATIEREID) : nullptr;
        };
        TBulletinEleveMatiere *ligne = nullptr;
        try {
            try {
                ligne = ligneDe();
            } catch (const ENoBulletinEleve &) {
                // A missing card is created and the search made once more; a second failure goes
                // to the outer handler, which skips this entry.
                eleve->CreeBulletin();
                ligne = ligneDe();
            }
        } catch (const Exception &x) {
            // A grid without a model: the assignment window says so; the
            // other pupils still get their results.
            CotesJournal(moteur, 29, StatutSynchro::Quio,
                         QStringLiteral("Résultats de modules de %1 non créés : %2").arg(eleve->GetNomPrenom(), x.Message()));
            continue;
        }
        // A card without the subject's line stops the whole operation, whereas a card that could
        // not be created only skips an entry. The modules saved for earlier entries stay.
        if (!ligne) {
            libere();
            if (moteur.OnRefus)
                moteur.OnRefus(QStringLiteral("Le bulletin de l'élève ") + eleve->GetNomPrenom() +
                               QStringLiteral(" n'a pas été généré correctement.") + QStringLiteral("\r\n") +
                               QStringLiteral("Veuillez forcer une réinitialisation des grilles et quitter Quio."));
            return false;
        }
        TBulletinEleveMatiereModules *modules = ligne->GetModules();
        // Modules are numbered from 1 to SEUIL and those present are kept, so running this again
        // adds nothing. With SEUIL 3 and module 2 present, modules 1 and 3 are created; with SEUIL
        // 0, none.
        for (int j = 1; j <= m->SEUIL; ++j) {
            if (modules->GetByNum(j))
                continue;
            auto *nouveau = new TBulletinEleveMatiereModule;
            nouveau->MODULE_NUM = j;
            nouveau->DATE_ENCODAGE = TDateTime(-1);
            modules->Add(nouveau);
        }
        modules->Save();
    }
    libere();
    // The end is announced through the same handler as the refusals, and only when the caller
    // asked for it.
    if (annonceFin && moteur.OnRefus)
        moteur.OnRefus(QStringLiteral("Opération terminée"));
    return true;
}

bool TFrmSynchronisationAutomatique::RecupereNouvellesCotes()
{
    // Without a loaded year there is no school to dereference below, so the reason goes to the log
    // and the exchange is not started.
    if (!Ecole()) {
        CotesJournal(*this, kCotesModuleRecu, StatutSynchro::Quio,
                     QStringLiteral("Aucune année scolaire chargée : les cotes ne peuvent pas être échangées."));
        return false;
    }
    // The result lines are not returned to the caller; what remains of them is the list file
    // written by the integration.
    QStringList resultats;
    return SynchronisePoints(*this, *Ecole(), resultats, false);
}
