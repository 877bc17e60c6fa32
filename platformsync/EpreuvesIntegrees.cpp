/*
 * Sends the displayed year's integrated tests to the platform as two XML tables, one for the tests
 * and one for the subjects they cover. Each public sender describes its upload step and gives
 * EnvoieTable a lambda that fills the file and returns the closing message. That lambda prepares a
 * query, then a shared loop opens it, wraps each row in a record and reports progress, while a
 * second lambda writes the row's fields. The fields are read by position, so the order of a SELECT
 * and the indices below it must change together.
 */
#include "platformsync/EpreuvesIntegrees.h"

#include "core/base/Exception.h"
#include "platform/TQuery.h"
#include "platformsync/FichierPlateforme.h"
#include "platformsync/SynchroLog.h"
#include "platformsync/SynchronisationAutomatique.h"

#include <QHash>

namespace {

constexpr int kEpreuvesModule = 30;
constexpr int kEpreuvesMatieresModule = 31;

// One name serves as option, table and file name: "epreuves" gives the file epreuves.xml for the
// table epreuves.
TEtapeEnvoi EpreuvesEtape(int module, const char *option, int codeErreur)
{
    TEtapeEnvoi e;
    e.Module = module;
    e.Option = QString::fromLatin1(option);
    e.Fichier = e.Option + QStringLiteral(".xml");
    e.Table = e.Option;
    e.CodeErreur = codeErreur;
    return e;
}

// "NOM Prénom" of the displayed year's pupils, for the progress line.
QHash<int, QString> EpreuvesNomsEleves(TFrmSynchronisationAutomatique &moteur)
{
    // A pupil with several ETUDES rows for the year still gets one entry, since insert replaces
    // the value under the same ELEVE_ID.
    QHash<int, QString> noms;
    TQuery q(&moteur.Log().Db());
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT ELEVES.ELEVE_ID, ELEVES.NOM, ELEVES.PRENOM FROM ELEVES, ETUDES"));
    q.SQL().Add(QStringLiteral("WHERE ETUDES.ELEVE_ID = ELEVES.ELEVE_ID AND ETUDES.ANNEE_SCOLAIRE = :nAnnee"));
    q.ParamByName(QStringLiteral("nAnnee")).SetAsInteger(moteur.AnneeAffichee());
    q.Open();
    for (; !q.Eof(); q.Next())
        noms.insert(q.Fields(0).AsInteger(), q.Fields(1).AsString().toUpper() + QLatin1Char(' ') + q.Fields(2).AsString());
    return noms;
}

// The writing stops at its first error, shown; what was written goes.
template <typename Ecriture>
void EpreuvesEcrit(TFrmSynchronisationAutomatique &moteur, TQuery &q, TFichierPlateforme &f, Ecriture ecriture)
{
    try {
        const QHash<int, QString> noms = EpreuvesNomsEleves(moteur);
        q.Open();
        const int total = q.RecordCount();
        int k = 0;
        for (; !q.Eof(); q.Next()) {
            f.DebutEnregistrement();
            ecriture(q);
            f.FinEnregistrement();
            ++k;
            // Looked up by column name, so a query given to this loop must select ELEVE_ID. A
            // pupil without a name for the year is still written and counted in k; only the
            // progress call is passed over, and the next one shown jumps ahead.
            const auto nom = noms.constFind(q.FieldByName(QStringLiteral("ELEVE_ID")).AsInteger());
            if (nom != noms.cend() && moteur.Interactif() && moteur.OnProgression)
                moteur.OnProgression(k, total, *nom, QStringLiteral("Création de la liste des épreuves"));
        }
        // Position equal to maximum, with empty texts, brings the progress to its full mark
        // whatever RecordCount had announced.
        if (moteur.Interactif() && moteur.OnProgression)
            moteur.OnProgression(k, k, QString(), QString());
    } catch (const Exception &x) {
        if (moteur.Interactif() && moteur.OnRefus)
            moteur.OnRefus(QStringLiteral("L'erreur suivante s'est produite :\r\n") + x.Message());
    }
}

bool EpreuvesEstX(const QString &texte)
{
    return texte.toUpper() == QLatin1String("X");
}

} // namespace

// Types 1 and 2 turn the stored figure into a letter; type 3 picks the moment whose rank is the
// test's number. Type 3 with test 2 and moments[1] = "nv" returns "nv": the comparison ignores
// case, but the stored spelling goes out. An empty string and nullopt differ for EnvoieEpreuves:
// the first writes an empty type_resultat, the second leaves the element out.
std::optional<QString> TypeResultatEpreuve(int typeEvaluation, int numEpreuve, const QString &resultat,
                                           const std::array<QString, 7> &moments)
{
    if (typeEvaluation == 1 || typeEvaluation == 2) {
        const QString r = resultat.trimmed();
        if (r == QLatin1String("1"))
            return QStringLiteral("O");
        if (r == QLatin1String("0"))
            return QStringLiteral("N");
        if (r.isEmpty())
            return QString();
        // A figure other than 0 or 1, such as "2", has no letter, so the element is left out and
        // not sent empty.
        return std::nullopt;
    }
    if (typeEvaluation == 3) {
        if (numEpreuve < 1 || numEpreuve > 7)
            return std::nullopt;
        const QString &moment = moments[std::size_t(numEpreuve - 1)];
        const QString haut = moment.toUpper();
        return haut == QLatin1String("V") || haut == QLatin1String("NV") ? moment : QString();
    }
    return std::nullopt;
}

bool EnvoieEpreuves(TFrmSynchronisationAutomatique &moteur)
{
    return moteur.EnvoieTable(EpreuvesEtape(kEpreuvesModule, "epreuves", 745), [&](TFichierPlateforme &f) {
        TQuery q(&moteur.Log().Db());
        q.SetRequestLive(false);
        q.SQL().Add(QStringLiteral("SELECT EI_ELEVE_ID, ELEVE_ID, NUM_EPREUVE, DATE_EPREUVE, COTE_PRESTATION, "
                                   "COTE_PRODUCTION, COTE_DOSSIER, COTE_ORALE, RESULTAT, TYPE_EVALUATION, COMMENTAIRE, "
                                   "RESULTAT_MOMENT1, RESULTAT_MOMENT2, RESULTAT_MOMENT3, RESULTAT_MOMENT4, "
                                   "RESULTAT_MOMENT5, RESULTAT_MOMENT6, RESULTAT_MOMENT7"));
        q.SQL().Add(QStringLiteral("FROM EI_ELEVE, EI_CLASSE WHERE EI_ELEVE.EI_CLASSE_ID = EI_CLASSE.EI_CLASSE_ID AND "
                                   "ANNEE = :nAnnee ORDER BY EI_ELEVE_ID"));
        q.ParamByName(QStringLiteral("nAnnee")).SetAsInteger(moteur.AnneeAffichee());
        EpreuvesEcrit(moteur, q, f, [&f](TQuery &r) {
            f.Entier("ei_eleve_id", r.Fields(0).AsInteger());
            f.Entier("eleve_id", r.Fields(1).AsInteger());
            const int num = r.Fields(2).AsInteger();
            f.Entier("num_epreuve", num);
            if (r.Fields(3).IsNull())
                f.Texte("date_epreuve", QStringLiteral("0000-00-00"));
            else
                f.Date("date_epreuve", r.Fields(3).AsDateTime());
            f.Drapeau("flg_prestation", EpreuvesEstX(r.Fields(4).AsString()));
            f.Drapeau("flg_production", EpreuvesEstX(r.Fields(5).AsString()));
            f.Drapeau("flg_dossier_ecrit", EpreuvesEstX(r.Fields(6).AsString()));
            f.Drapeau("flg_epreuve_orale", EpreuvesEstX(r.Fields(7).AsString()));
            const int type = r.Fields(9).AsInteger();
            std::array<QString, 7> moments;
            // Columns 11 to 17 are RESULTAT_MOMENT1 to 7, so test 3 finds its result in
            // moments[2], read from column 13.
            for (int i = 0; i < 7; ++i)
                moments[std::size_t(i)] = r.Fields(11 + i).AsString();
            // Null is kept apart from 0: for types 1 and 2 a null result gives an empty
            // type_resultat, a stored 0 gives "N".
            const QString resultat = r.Fields(8).IsNull() ? QString() : QString::number(r.Fields(8).AsInteger());
            if (const auto t = TypeResultatEpreuve(type, num, resultat, moments))
                f.Texte("type_resultat", *t);
            f.Entier("type_evaluation", type);
            f.Texte("commentaire", r.Fields(10).AsString());
        });
        return QStringLiteral("Epreuves synchronisées");
    });
}

bool EnvoieEpreuvesMatieres(TFrmSynchronisationAutomatique &moteur)
{
    return moteur.EnvoieTable(
        EpreuvesEtape(kEpreuvesMatieresModule, "epreuves_matieres", 746), [&](TFichierPlateforme &f) {
            TQuery q(&moteur.Log().Db());
            q.SetRequestLive(false);
            q.SQL().Add(QStringLiteral("SELECT ELEVE_ID, NUM_EPREUVE, MATIERE_ID FROM EI_ELEVE, EI_CLASSE, "
                                       "EI_MATIERES_CLASSE"));
            // One row per pupil's test and subject of the class: a pupil with one test in a class
            // of three subjects gives three records.
            q.SQL().Add(QStringLiteral("WHERE EI_ELEVE.EI_CLASSE_ID = EI_CLASSE.EI_CLASSE_ID AND EI_CLASSE.EI_CLASSE_ID "
                                       "= EI_MATIERES_CLASSE.EI_CLASSE_ID AND ANNEE = :nAnnee"));
            q.SQL().Add(QStringLiteral("ORDER BY EI_ELEVE_ID, EI_MATIERE_CLASSE_ID"));
            q.ParamByName(QStringLiteral("nAnnee")).SetAsInteger(moteur.AnneeAffichee());
            EpreuvesEcrit(moteur, q, f, [&f](TQuery &r) {
                f.Entier("eleve_id", r.Fields(0).AsInteger());
                f.Entier("num_epreuve", r.Fields(1).AsInteger());
                f.Entier("matiere_id", r.Fields(2).AsInteger());
                f.Entier("flg_resultat", 1);
            });
            return QStringLiteral("Epreuves matières synchronisées");
        });
}
