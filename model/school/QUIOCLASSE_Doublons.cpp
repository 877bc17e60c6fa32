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
    // One statement over indexes: the wizard loads a pupil at each number
    // that finds one. His study rows come with him (a few), the latest
    // year's chosen below; a pupil without an address row is not shown, his
    // study still is.
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral(
        "SELECT ADRESSE.ELEVE_ID, NOM, PRENOM, NAISSANCE_DATE, SEXE_TYPE, CODE_NATIONALITE, LIEU_NAISSANCE, "
        "CODE_PAYS_NAIS, ADRESSE, NUMERO, CODE_POSTAL2, NUM_BOITE, LOCALITE, NOM_RESP, PRENOM_RESP, "
        "RESPONSABLE1_CIVILITE, QUALITE_RESP, TEL_DOMICILE, TEL_BUREAU, TEL_SMS, RESPONSABLE2_NOM, "
        "RESPONSABLE2_PRENOM, RESPONSABLE2_QUALITE, RESPONSABLE2_TELEPHONE1, RESPONSABLE2_TELEPHONE2, "
        "RESPONSABLE2_ADRESSE, RESPONSABLE2_CODE_POSTAL, RESPONSABLE2_LOCALITE, "
        "E.ETUDE_ID, E.ANNEE_SCOLAIRE, E.CLASSE_CODE, E.GRILLE_CODE, G.LIBELLE_OFFICIEL, C.NIVEAU, "
        "C.TYPE_ENSEIGNEMENT, E.DATE_SORTIE, G.GRILLE_CODE, C.CLASSE_CODE "
        "FROM ELEVES LEFT JOIN ADRESSE ON ADRESSE.ELEVE_ID = ELEVES.ELEVE_ID "
        "LEFT JOIN ETUDES E ON E.ELEVE_ID = ELEVES.ELEVE_ID "
        "LEFT JOIN GRILLE G ON G.CLASSE_CODE = E.CLASSE_CODE AND G.GRILLE_CODE = E.GRILLE_CODE "
        "LEFT JOIN CLASSE C ON C.CLASSE_CODE = E.CLASSE_CODE "
        "WHERE ELEVES.ELEVE_ID = :iEleveId ORDER BY E.ETUDE_ID"));
    EcritureEleves::Entier(q, "iEleveId", eleveId);
    q.Open();
    if (q.IsEmpty())
        return;
    auto t = [&q](int i) { return q.Fields(i).AsString(); };
    if (!q.Fields(0).IsNull()) {
        eleve.ELEVE_ID = q.Fields(0).AsInteger();
        eleve.NOM = t(1);
        eleve.PRENOM = t(2);
        eleve.NAISSANCE_DATE = q.Fields(3).AsDateTime();
        eleve.SEXE_TYPE = t(4).left(1);
        eleve.CODE_NATIONALITE = t(5);
        eleve.LIEU_NAISSANCE = t(6);
        eleve.CODE_PAYS_NAIS = t(7);
        eleve.ADRESSE = t(8);
        eleve.NUMERO = t(9);
        eleve.CODE_POSTAL2 = t(10);
        eleve.NUM_BOITE = t(11);
        eleve.LOCALITE = t(12);
        eleve.NOM_RESP = t(13);
        eleve.PRENOM_RESP = t(14);
        eleve.RESPONSABLE1_CIVILITE = q.Fields(15).AsInteger();
        eleve.QUALITE_RESP = t(16);
        eleve.TEL_DOMICILE = t(17);
        eleve.TEL_BUREAU = t(18);
        eleve.TEL_SMS = t(19);
        eleve.RESPONSABLE2_NOM = t(20);
        eleve.RESPONSABLE2_PRENOM = t(21);
        eleve.RESPONSABLE2_QUALITE = t(22);
        eleve.RESPONSABLE2_TELEPHONE1 = t(23);
        eleve.RESPONSABLE2_TELEPHONE2 = t(24);
        eleve.RESPONSABLE2_ADRESSE = t(25);
        eleve.RESPONSABLE2_CODE_POSTAL = t(26);
        eleve.RESPONSABLE2_LOCALITE = t(27);
    }
    // The latest year of any row; of its rows whose class and grid exist, the
    // open one first, then the newest.
    int annee = 0;
    for (q.First(); !q.Eof(); q.Next())
        if (!q.Fields(29).IsNull())
            annee = std::max(annee, q.Fields(29).AsInteger());
    int choisie = -1;
    bool choisieOuverte = false;
    int choisieId = 0;
    for (q.First(); !q.Eof(); q.Next()) {
        if (q.Fields(28).IsNull() || q.Fields(29).IsNull() || q.Fields(29).AsInteger() != annee ||
            q.Fields(36).IsNull() || q.Fields(37).IsNull())
            continue;
        const bool ouverte = q.Fields(35).IsNull();
        const int id = q.Fields(28).AsInteger();
        if (choisie < 0 || (ouverte && !choisieOuverte) || (ouverte == choisieOuverte && id > choisieId)) {
            choisie = q.RecNo();
            choisieOuverte = ouverte;
            choisieId = id;
        }
    }
    if (choisie < 0)
        return;
    q.SetRecNo(choisie);
    eleve.ANNEE_SCOLAIRE = q.Fields(29).AsInteger();
    eleve.CLASSE_CODE = t(30);
    eleve.GRILLE_CODE = t(31);
    eleve.LIBELLE_OFFICIEL = t(32);
    eleve.NIVEAU = t(33).trimmed().toInt();
    eleve.TYPE_ENSEIGNEMENT = q.Fields(34).AsInteger();
}
