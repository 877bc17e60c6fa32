// Finding an existing pupil before a second file is made: the tolerant
// identity comparison and the national-number search.

#include "model/school/QUIOCLASSE.h"

#include "core/Database.h"
#include "core/TBaseClasse.h"
#include "core/base/Exception.h"
#include "core/base/TextRoutines.h"
#include "model/school/EcritureEleves.h"

#include <QHash>
#include <algorithm>
#include <limits>
#include <vector>

namespace {

QString Plie(const QString &text)
{
    return RemoveAccents(text).toUpper();
}

QString PlieCourt(const QString &text)
{
    return Plie(text).left(19);
}

// The duplicate search's rows, folded once when they are read. Rule 1 finds
// a row by its matricule, and every accepting combination of the other rules
// holds the first name: a search looks at those rows only, never at the
// whole school.
class TQueryDoublons : public TQueryInternal
{
public:
    struct Ligne
    {
        int eleveId = 0;
        QString nomCourt, prenom, lieu, pays, nomRespCourt, prenomRespCourt, adresseCourt, codePostal;
        TDateTime naissance;
    };

    void Charge()
    {
        SetRequestLive(false);
        SQL().Add(QStringLiteral(
            "SELECT ELEVES.ELEVE_ID, NOM, PRENOM, NAISSANCE_DATE, LIEU_NAISSANCE, NOM_RESP, PRENOM_RESP, "
            "ADRESSE, CODE_POSTAL2, CODE_PAYS_NAIS, MATRICULE FROM ELEVES, ADRESSE "
            "WHERE ELEVES.ELEVE_ID = ADRESSE.ELEVE_ID ORDER BY ELEVES.ELEVE_ID DESC"));
        Open();
        lignes.reserve(RecordCount());
        for (First(); !Eof(); Next()) {
            Ligne l;
            l.eleveId = Fields(0).AsInteger();
            l.nomCourt = PlieCourt(Fields(1).AsString());
            l.prenom = Plie(Fields(2).AsString());
            l.naissance = Fields(3).AsDateTime();
            l.lieu = Plie(Fields(4).AsString());
            l.nomRespCourt = PlieCourt(Fields(5).AsString());
            l.prenomRespCourt = PlieCourt(Fields(6).AsString());
            l.adresseCourt = PlieCourt(Fields(7).AsString());
            l.codePostal = Fields(8).AsString();
            l.pays = Plie(Fields(9).AsString());
            const QString matricule = Fields(10).AsString();
            const int position = static_cast<int>(lignes.size());
            parMatricule[matricule].append(position);
            // A row with another matricule is never compared further.
            if (matricule.trimmed().isEmpty())
                parPrenom[l.prenom].append(position);
            lignes.push_back(std::move(l));
        }
        // The rows stay in memory here; the dataset's copy is not needed.
        Close();
    }

    std::vector<Ligne> lignes; // newest pupil first
    QHash<QString, QList<int>> parMatricule;
    QHash<QString, QList<int>> parPrenom;
};

// The combinations of rules (A to I, bit 0 to 8) that make two pupils the same.
constexpr unsigned Regles(const char *lettres)
{
    unsigned bits = 0;
    for (const char *c = lettres; *c; ++c)
        bits |= 1u << (*c - 'A');
    return bits;
}

constexpr unsigned kCombinaisons[] = {
    Regles("ABCDE"), Regles("ABCFG"), Regles("ABCDH"), Regles("ABDHI"), Regles("ABDEI"),
    Regles("ABEHI"), Regles("ABCEI"), Regles("ABDEF"), Regles("BCDEF"), Regles("BCEGI"),
    Regles("ABCD"),  Regles("ABCE"),  Regles("ABCG"),
};

QString SansSeparateurs(QString niss)
{
    niss.remove(QLatin1Char(' '));
    niss.remove(QLatin1Char('-'));
    niss.remove(QLatin1Char('.'));
    return niss;
}

} // namespace

int TEcole::ChercheDoublon(const QString &nom, const QString &prenom, const QString &lieuNaissance,
                           const QString &codePaysNais, const QString &nomResp1, const QString &prenomResp1,
                           const QString &nomResp2, const QString &prenomResp2, const QString &adresse,
                           const QString &codePostal, TDateTime naissanceDate, const QString &matricule)
{
    // Any other query left there holds no folded rows: it is replaced.
    const auto *lues = dynamic_cast<const TQueryDoublons *>(QueryDoublons.get());
    if (!lues) {
        auto query = std::make_unique<TQueryDoublons>();
        query->Charge();
        lues = query.get();
        QueryDoublons = std::move(query);
    }
    const TQueryDoublons &rows = *lues;

    // The first row (newest) that either holds the matricule or is the same
    // pupil by the other rules.
    int meilleure = std::numeric_limits<int>::max();
    // A blank matricule names nobody: it would link a stranger without a
    // matricule of his own.
    if (!matricule.trimmed().isEmpty()) {
        const auto it = rows.parMatricule.constFind(matricule);
        if (it != rows.parMatricule.constEnd())
            meilleure = it->front();
    }

    const QString pPrenom = Plie(prenom);
    const auto candidats = rows.parPrenom.constFind(pPrenom);
    if (candidats != rows.parPrenom.constEnd()) {
        const QString pNom = PlieCourt(nom);
        const QString pLieu = Plie(lieuNaissance);
        const QString pPays = Plie(codePaysNais);
        const QString pNomResp1 = PlieCourt(nomResp1), pNomResp2 = PlieCourt(nomResp2);
        const QString pPrenomResp1 = PlieCourt(prenomResp1), pPrenomResp2 = PlieCourt(prenomResp2);
        const QString pAdresse = PlieCourt(adresse);
        for (int position : *candidats) {
            if (position >= meilleure)
                break;
            const TQueryDoublons::Ligne &l = rows.lignes[position];
            unsigned vrai = 1u << 1; // B: the same first name, as indexed
            auto regle = [&vrai](char lettre, bool tient) {
                if (tient)
                    vrai |= 1u << (lettre - 'A');
            };
            regle('A', pNom == l.nomCourt);
            regle('C', naissanceDate == l.naissance);
            regle('D', pLieu == l.lieu);
            regle('E', pPays == l.pays);
            regle('F', pNomResp1 == l.nomRespCourt || pNomResp2 == l.nomRespCourt);
            regle('G', pPrenomResp1 == l.prenomRespCourt || pPrenomResp2 == l.prenomRespCourt);
            regle('H', pAdresse == l.adresseCourt);
            regle('I', codePostal == l.codePostal);
            if (std::any_of(std::begin(kCombinaisons), std::end(kCombinaisons),
                            [vrai](unsigned c) { return (vrai & c) == c; })) {
                meilleure = position;
                break;
            }
        }
    }
    return meilleure == std::numeric_limits<int>::max() ? 0 : rows.lignes[meilleure].eleveId;
}

void TEcole::ChargeListeNiss(QStringList &listeNiss, QStringList &listeIds)
{
    listeNiss.clear();
    listeIds.clear();
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT ELEVES.NISS, MAX(ELEVES.ELEVE_ID) FROM ELEVES, ETUDES "
                               "WHERE ELEVES.NISS IS NOT NULL AND ELEVES.NISS <> :sVide "
                               "AND ELEVES.ELEVE_ID = ETUDES.ELEVE_ID GROUP BY ELEVES.NISS"));
    EcritureEleves::Texte(q, "sVide", QString(), false);
    q.Open();
    // Numbers stored with different separators are one number: its line
    // keeps the highest identifier.
    QHash<QString, int> ligneDe;
    for (q.First(); !q.Eof(); q.Next()) {
        const QString niss = SansSeparateurs(q.Fields(0).AsString());
        const int id = q.Fields(1).AsInteger();
        const auto it = ligneDe.constFind(niss);
        if (it == ligneDe.constEnd()) {
            ligneDe.insert(niss, static_cast<int>(listeNiss.size()));
            listeNiss << niss;
            listeIds << QString::number(id);
        } else if (listeIds[*it].toInt() < id) {
            listeIds[*it] = QString::number(id);
        }
    }
    // Sorted by number, so that a search is a binary one: the wizard searches
    // an index of the whole school at each number typed. The numbers are
    // upper-cased once here (they are digits but for typing mistakes), so
    // that the sort and the search compare plainly.
    std::vector<std::pair<QString, QString>> paires;
    paires.reserve(static_cast<std::size_t>(listeNiss.size()));
    for (qsizetype i = 0; i < listeNiss.size(); ++i)
        paires.emplace_back(listeNiss[i].toUpper(), listeIds[i]);
    std::sort(paires.begin(), paires.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    listeNiss.clear();
    listeIds.clear();
    for (auto &[niss, id] : paires) {
        listeNiss << std::move(niss);
        listeIds << std::move(id);
    }
}

void TEcole::ChercheEleveParNiss(const QString &niss, const QStringList &listeNiss,
                                 const QStringList &listeIds, TEleveTrouve &eleve)
{
    eleve = TEleveTrouve();
    const QString propre = SansSeparateurs(niss);
    if (propre.size() > 11)
        throw Exception(QStringLiteral("Le numéro nationnal possède une longueur incorrecte : ") + niss);
    const QString cle = propre.toUpper();
    const auto it = std::lower_bound(listeNiss.cbegin(), listeNiss.cend(), cle);
    if (it == listeNiss.cend() || *it != cle)
        return;
    const auto i = it - listeNiss.cbegin();
    bool ok = false;
    const int id = i < listeIds.size() ? listeIds[i].toInt(&ok) : 0;
    ChargeEleveTrouve(ok ? id : 0, eleve);
}

void TEcole::ChargeEleveTrouve(int eleveId, TEleveTrouve &eleve)
{
    eleve = TEleveTrouve();
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral(
        "SELECT ELEVES.ELEVE_ID, NOM, PRENOM, NAISSANCE_DATE, SEXE_TYPE, CODE_NATIONALITE, LIEU_NAISSANCE, "
        "CODE_PAYS_NAIS, ADRESSE, NUMERO, CODE_POSTAL2, NUM_BOITE, LOCALITE, NOM_RESP, PRENOM_RESP, "
        "RESPONSABLE1_CIVILITE, QUALITE_RESP, TEL_DOMICILE, TEL_BUREAU, TEL_SMS, RESPONSABLE2_NOM, "
        "RESPONSABLE2_PRENOM, RESPONSABLE2_QUALITE, RESPONSABLE2_TELEPHONE1, RESPONSABLE2_TELEPHONE2, "
        "RESPONSABLE2_ADRESSE, RESPONSABLE2_CODE_POSTAL, RESPONSABLE2_LOCALITE "
        "FROM ELEVES, ADRESSE WHERE ELEVES.ELEVE_ID = :iEleveId AND ADRESSE.ELEVE_ID = ELEVES.ELEVE_ID"));
    EcritureEleves::Entier(q, "iEleveId", eleveId);
    q.Open();
    if (!q.IsEmpty()) {
        auto t = [&q](const char *c) { return q.FieldByName(QLatin1String(c)).AsString(); };
        eleve.ELEVE_ID = q.FieldByName(QStringLiteral("ELEVE_ID")).AsInteger();
        eleve.NOM = t("NOM");
        eleve.PRENOM = t("PRENOM");
        eleve.NAISSANCE_DATE = q.FieldByName(QStringLiteral("NAISSANCE_DATE")).AsDateTime();
        eleve.SEXE_TYPE = t("SEXE_TYPE").left(1);
        eleve.CODE_NATIONALITE = t("CODE_NATIONALITE");
        eleve.LIEU_NAISSANCE = t("LIEU_NAISSANCE");
        eleve.CODE_PAYS_NAIS = t("CODE_PAYS_NAIS");
        eleve.ADRESSE = t("ADRESSE");
        eleve.NUMERO = t("NUMERO");
        eleve.CODE_POSTAL2 = t("CODE_POSTAL2");
        eleve.NUM_BOITE = t("NUM_BOITE");
        eleve.LOCALITE = t("LOCALITE");
        eleve.NOM_RESP = t("NOM_RESP");
        eleve.PRENOM_RESP = t("PRENOM_RESP");
        eleve.RESPONSABLE1_CIVILITE = q.FieldByName(QStringLiteral("RESPONSABLE1_CIVILITE")).AsInteger();
        eleve.QUALITE_RESP = t("QUALITE_RESP");
        eleve.TEL_DOMICILE = t("TEL_DOMICILE");
        eleve.TEL_BUREAU = t("TEL_BUREAU");
        eleve.TEL_SMS = t("TEL_SMS");
        eleve.RESPONSABLE2_NOM = t("RESPONSABLE2_NOM");
        eleve.RESPONSABLE2_PRENOM = t("RESPONSABLE2_PRENOM");
        eleve.RESPONSABLE2_QUALITE = t("RESPONSABLE2_QUALITE");
        eleve.RESPONSABLE2_TELEPHONE1 = t("RESPONSABLE2_TELEPHONE1");
        eleve.RESPONSABLE2_TELEPHONE2 = t("RESPONSABLE2_TELEPHONE2");
        eleve.RESPONSABLE2_ADRESSE = t("RESPONSABLE2_ADRESSE");
        eleve.RESPONSABLE2_CODE_POSTAL = t("RESPONSABLE2_CODE_POSTAL");
        eleve.RESPONSABLE2_LOCALITE = t("RESPONSABLE2_LOCALITE");
    }

    // The latest year's study, the open row first.
    TQueryInternal e;
    e.SetRequestLive(false);
    e.SQL().Add(QStringLiteral(
        "SELECT T1.ANNEE_SCOLAIRE, T1.CLASSE_CODE, T1.GRILLE_CODE, GRILLE.LIBELLE_OFFICIEL, CLASSE.NIVEAU, "
        "CLASSE.TYPE_ENSEIGNEMENT FROM ETUDES T1, GRILLE, CLASSE "
        "WHERE T1.ELEVE_ID = :iEleveId AND T1.ANNEE_SCOLAIRE = (SELECT MAX(T2.ANNEE_SCOLAIRE) FROM ETUDES T2 "
        "WHERE T2.ELEVE_ID = T1.ELEVE_ID) AND GRILLE.GRILLE_CODE = T1.GRILLE_CODE "
        "AND GRILLE.CLASSE_CODE = T1.CLASSE_CODE AND CLASSE.CLASSE_CODE = T1.CLASSE_CODE "
        "ORDER BY CASE WHEN T1.DATE_SORTIE IS NULL THEN 0 ELSE 1 END, T1.ETUDE_ID DESC"));
    EcritureEleves::Entier(e, "iEleveId", eleveId);
    e.Open();
    if (!e.IsEmpty()) {
        e.First();
        eleve.ANNEE_SCOLAIRE = e.Fields(0).AsInteger();
        eleve.CLASSE_CODE = e.Fields(1).AsString();
        eleve.GRILLE_CODE = e.Fields(2).AsString();
        eleve.LIBELLE_OFFICIEL = e.Fields(3).AsString();
        eleve.NIVEAU = e.Fields(4).AsString().trimmed().toInt();
        eleve.TYPE_ENSEIGNEMENT = e.Fields(5).AsInteger();
    }
}
