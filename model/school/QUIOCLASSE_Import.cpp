// Pupils of the administration's student files (ordinary and special
// teaching) and of the other school software written into the database:
// identity and address, study rows, and the classes and grids they name.

#include "model/school/QUIOCLASSE.h"

#include "core/Database.h"
#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/GridCodes.h"
#include "core/TBaseClasse.h"
#include "core/base/DateRoutines.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/TextRoutines.h"
#include "model/school/EcritureEleves.h"
#include "model/student/Class_Eleve.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

using namespace EcritureEleves;

namespace {

// These names are compared with GlobalParams.SRCINFELEV as whole texts, accents included, so
// changing one here without the stored setting would switch off the rules of that source.
const QString kSielOrdinaire = QStringLiteral("Siel (ordinaire)");
const QString kSielSpecialise = QStringLiteral("Siel (spécialisé)");
const QString kProEco = QStringLiteral("ProEco");

// The characters of a text as the server counts them: a surrogate pair is one.
qsizetype Caracteres(const QString &value)
{
    // A low surrogate is the second half of a pair, so leaving it out counts each pair once: "a"
    // followed by one character outside the basic plane is three QChars but two characters.
    return value.size() - std::count_if(value.cbegin(), value.cend(), [](QChar c) { return c.isLowSurrogate(); });
}

// Texts longer than their column are cut to it: a file's long name must not
// cost the pupil (PostgreSQL refuses what SQLite would keep). The size counts
// characters, and a pair of surrogates is never split.
QString Coupe(const QString &value, int taille)
{
    // A size of 0 or less means that no limit is known. A text with no more UTF-16 units than the
    // limit cannot hold more characters than it either, so the common case ends without a scan.
    if (taille <= 0 || value.size() <= taille)
        return value;
    qsizetype n = 0;
    // Each turn takes one character, which is two units for a full pair. With taille 2 and a text
    // made of a pair, then "ab", n goes to 2 and then to 3, so the pair and the "a" are kept.
    for (int c = 0; c < taille && n < value.size(); ++c)
        n += value.at(n).isHighSurrogate() && n + 1 < value.size() && value.at(n + 1).isLowSurrogate() ? 2 : 1;
    return value.left(n);
}

// For rows edited through an open query, whose field gives its own size. The inserts have no such
// field and take their sizes from ColumnSizesOf instead.
QString Ajuste(const TField &f, const QString &value)
{
    return Coupe(value, f.Size());
}

// What the database could not keep as the file gives it, refused before
// anything of the pupil is written, the message naming the field: a text
// with a NUL or a broken surrogate, a date outside the years 1 to 9999, or a
// code that finds the pupil, his class or his grid longer than its column
// (cut, it would name another one).
void ControleFiche(const TInfoSiel &info, TDateTime autreDate = TDateTime())
{
    // The start of each message is built before the names are checked, so it must cope with what
    // they may hold: NULs are taken out and each name is limited to 60 units.
    const QString eleve = QStringLiteral("L'élève ") + QString(info.Nom).remove(QChar(0)).left(60) +
                          QLatin1Char(' ') + QString(info.Prenom).remove(QChar(0)).left(60) +
                          QStringLiteral(" n'est pas repris : ");
    // The table points into info and copies nothing. A text added to TInfoSiel and written by this
    // import needs its line here too, or it would reach the database without these checks.
    const std::pair<const char *, const QString *> textes[] = {
        {"le matricule", &info.Matricule},
        {"le nom", &info.Nom},
        {"le prénom", &info.Prenom},
        {"le sexe", &info.Sexe},
        {"le lieu de naissance", &info.LieuNaissance},
        {"le pays de naissance", &info.CodePaysNais},
        {"la nationalité", &info.CodeNationalite},
        {"le numéro national", &info.Niss},
        {"l'adresse", &info.Adresse},
        {"le numéro", &info.Numero},
        {"la boîte", &info.NumBoite},
        {"le code postal", &info.CodePostal},
        {"la localité", &info.Localite},
        {"le pays", &info.CodePays},
        {"le téléphone du domicile", &info.TelDomicile},
        {"le téléphone du bureau", &info.TelBureau},
        {"le troisième téléphone", &info.Telephone3},
        {"le nom du responsable", &info.NomResp},
        {"le prénom du responsable", &info.PrenomResp},
        {"la qualité du responsable", &info.QualiteResp},
        {"le courriel", &info.Mail},
        {"le nom du second responsable", &info.Resp2Nom},
        {"le prénom du second responsable", &info.Resp2Prenom},
        {"la qualité du second responsable", &info.Resp2Qualite},
        {"le premier téléphone du second responsable", &info.Resp2Telephone1},
        {"le deuxième téléphone du second responsable", &info.Resp2Telephone2},
        {"le troisième téléphone du second responsable", &info.Resp2Telephone3},
        {"le courriel du second responsable", &info.Resp2Mail},
        {"l'adresse du second responsable", &info.Resp2Adresse},
        {"le numéro du second responsable", &info.Resp2Numero},
        {"la boîte du second responsable", &info.Resp2NumBoite},
        {"le code postal du second responsable", &info.Resp2CodePostal},
        {"la localité du second responsable", &info.Resp2Localite},
        {"le pays du second responsable", &info.Resp2CodePays},
        {"le code de classe", &info.ClasseCode},
        {"le code de grille", &info.GrilleCode},
        {"l'implantation", &info.CodeImplantation},
        {"la sous-classe", &info.SousClasse},
        {"le cours philosophique", &info.CodeReligion},
        {"la première langue", &info.CodeLangue1},
        {"la deuxième langue", &info.CodeLangue2},
        {"la troisième langue", &info.CodeLangue3},
        {"la première langue de remplacement", &info.CodeLangueAlt1},
        {"la deuxième langue de remplacement", &info.CodeLangueAlt2},
        {"la troisième langue de remplacement", &info.CodeLangueAlt3},
        {"l'internat", &info.CodeIntExt},
        {"l'option", &info.LibelleOption},
        {"le type", &info.Type},
        {"la forme", &info.Forme},
        {"la phase", &info.PhaseSp},
        {"la maturité", &info.Maturite},
        {"le descriptif de la grille", &info.DescriptifGrille},
    };
    for (const auto &[libelle, valeur] : textes) {
        if (valeur->contains(QChar(0)))
            throw Exception(eleve + QString::fromUtf8(libelle) +
                            QStringLiteral(" contient un caractère nul, qui ne peut pas être enregistré."));
        if (!valeur->isValidUtf16())
            throw Exception(eleve + QString::fromUtf8(libelle) +
                            QStringLiteral(" contient un caractère invalide (demi-paire de substitution)."));
    }
    const std::pair<const char *, TDateTime> dates[] = {{"la date de naissance", info.NaissanceDate},
                                                        {"la date d'inscription", info.InscriptionDate},
                                                        {"la date du changement", autreDate}};
    // A zero date passes, since it means that the file gives none and is written as NULL where the
    // row is compared field by field.
    for (const auto &[libelle, valeur] : dates)
        if (!valeur.IsZero() && !valeur.InRange())
            throw Exception(eleve + QString::fromUtf8(libelle) +
                            QStringLiteral(" n'est pas une date valide (années 1 à 9999)."));
    const struct
    {
        const char *libelle, *table, *colonne;
        const QString &valeur;
    } codes[] = {{"le matricule", "ELEVES", "MATRICULE", info.Matricule},
                 {"le code de classe", "ETUDES", "CLASSE_CODE", info.ClasseCode},
                 {"le code de grille", "ETUDES", "GRILLE_CODE", info.GrilleCode}};
    for (const auto &c : codes) {
        // value() gives 0 for a column whose size is not known, and the length is then not
        // checked. With a size of 10, a code of ten characters passes and one of eleven is
        // refused. VerifieClasse and VerifieGrille later write the codes uncut, unlike the
        // descriptive texts.
        const int taille = DataModule1->DBItm->ColumnSizesOf(QLatin1String(c.table)).value(QLatin1String(c.colonne));
        if (taille > 0 && Caracteres(c.valeur) > taille)
            throw Exception(eleve + QString::fromUtf8(c.libelle) + QStringLiteral(" « ") + Coupe(c.valeur, 40) +
                            QStringLiteral("… » dépasse %1 caractères.").arg(taille));
    }
}

// Sets the field when its value differs; tells whether it did.
bool EcritSiDifferent(TQuery &q, const char *column, const QString &value)
{
    TField &f = q.FieldByName(QLatin1String(column));
    // The comparison uses the cut text. Otherwise a name longer than its column would differ at
    // every import: with a size of 5, "Dupont" would never equal the stored "Dupon", and the row
    // would be posted again each time.
    const QString v = Ajuste(f, value);
    if (!f.IsNull() && f.AsString() == v)
        return false;
    // NULL already stands for an empty value, so this is no difference. Without the test, each
    // blank of the file would mark the row as changed and move its update date.
    if (f.IsNull() && v.isEmpty())
        return false;
    // An empty value is NULL, as every writer of these rows leaves it.
    if (v.isEmpty())
        f.Clear();
    else
        f.SetAsString(v);
    return true;
}

// The same for a date: a zero date is NULL.
bool EcritDateSiDifferente(TQuery &q, const char *column, TDateTime value)
{
    TField &f = q.FieldByName(QLatin1String(column));
    // NULL is read as a zero date, so a file without the date leaves a NULL column alone. The
    // whole value is compared, time of day included.
    const TDateTime stockee = f.IsNull() ? TDateTime() : f.AsDateTime();
    if (stockee == value)
        return false;
    if (value.IsZero())
        f.Clear();
    else
        f.SetAsDateTime(value);
    return true;
}

// The import's statements, kept from one pupil to the next on the main
// database (a file writes thousands of the same rows): each use sets every
// parameter again.
TQuery &RequeteImport(const QString &sql)
{
    // One cache per thread, so a statement and its parameters are not shared between threads. The
    // reference returned belongs to the cache: it must be used up before another statement is
    // requested, because a full cache is emptied and its queries go with it.
    thread_local QHash<QString, std::shared_ptr<TQueryInternal>> requetes;
    auto it = requetes.find(sql);
    // A query whose database went (or another one) is made again.
    if (it != requetes.end() && (*it)->Database() == DataModule1->DBItm)
        return **it;
    if (requetes.size() >= 32)
        requetes.clear();
    auto q = std::make_shared<TQueryInternal>();
    q->SQL().Add(sql);
    requetes.insert(sql, q);
    return *q;
}

// An insert's text and its columns' sizes, made once per list of columns:
// building the text and looking each size up by name cost more than the
// insert itself over a file of thousands of pupils.
struct PlanInsertion
{
    QString sql;
    std::vector<int> tailles; // of the text columns, in order
};

const PlanInsertion &PlanInsertionDe(const QString &table,
                                     const std::vector<std::pair<const char *, QString>> &textes,
                                     const std::vector<std::pair<const char *, TDateTime>> &dates)
{
    // The column names are the literals of the call: their addresses name the list.
    using Cle = std::tuple<const TDatabase *, QString, std::vector<const char *>>;
    // Column names are compared by address and not by text. A name built at run time must not be
    // passed: its address could be reused later and bring back the plan of another list. The
    // database is part of the key because the column sizes are read from it.
    thread_local std::map<Cle, PlanInsertion> plans;
    TDatabase *db = DataModule1->DBItm;
    Cle cle{db, table, {}};
    std::vector<const char *> &colonnes = std::get<2>(cle);
    colonnes.reserve(textes.size() + dates.size() + 1);
    for (const auto &texte : textes)
        colonnes.push_back(texte.first);
    // The null marks where the texts end and the dates begin. Without it, columns A and B as two
    // texts and A as a text with B as a date would share a key, and the second would be given the
    // wrong sizes.
    colonnes.push_back(nullptr);
    for (const auto &date : dates)
        colonnes.push_back(date.first);
    const auto it = plans.find(cle);
    if (it != plans.end())
        return it->second;
    if (plans.size() >= 32)
        plans.clear();
    PlanInsertion plan;
    const QHash<QString, int> &tailles = db->ColumnSizesOf(table);
    // ELEVE_ID is always the first column and takes :p0, so the numbering of the others starts at
    // 1. For texts A and B and a date D in table T this gives INSERT INTO T (ELEVE_ID, A, B, D)
    // VALUES (:p0, :p1, :p2, :p3).
    QString noms = QStringLiteral("ELEVE_ID"), marques = QStringLiteral(":p0");
    int n = 1;
    auto ajoute = [&](const char *colonne) {
        noms += QStringLiteral(", ");
        noms += QLatin1String(colonne);
        marques += QStringLiteral(", :p");
        marques += QString::number(n++);
    };
    for (const auto &texte : textes) {
        ajoute(texte.first);
        plan.tailles.push_back(tailles.value(QLatin1String(texte.first)));
    }
    for (const auto &date : dates)
        ajoute(date.first);
    plan.sql = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + noms + QStringLiteral(") VALUES (") +
               marques + QLatin1Char(')');
    // A std::map keeps its elements in place when others are added, so the reference holds until
    // the cache is emptied by a later call. The caller has to finish with it before asking for
    // another plan.
    return plans.emplace(std::move(cle), std::move(plan)).first->second;
}

// A new pupil's rows written at once: every column is new, nothing to compare.
// The parameters go by position: a file writes thousands of these rows.
void InsereLigne(const QString &table, const std::vector<std::pair<const char *, QString>> &textes,
                 int eleveId, const std::vector<std::pair<const char *, TDateTime>> &dates = {})
{
    const PlanInsertion &plan = PlanInsertionDe(table, textes, dates);
    TQuery &q = RequeteImport(plan.sql);
    q.Params(0).SetAsInteger(eleveId);
    // Position 0 is the pupil's id. From here the order must stay that of PlanInsertionDe, the
    // texts first and then the dates, since nothing but the position ties a value to its column.
    int p = 1;
    for (size_t i = 0; i < textes.size(); ++i) {
        TParam &param = q.Params(p++);
        const QString &valeur = textes[i].second;
        // An empty text is NULL, as the rows hold it.
        if (valeur.isEmpty())
            param.Clear();
        else
            param.SetAsString(Coupe(valeur, plan.tailles[i]));
    }
    for (const auto &[colonne, valeur] : dates) {
        TParam &param = q.Params(p++);
        if (valeur.IsZero())
            param.Clear();
        else
            param.SetAsDateTime(valeur);
    }
    q.ExecSQL();
}

// Writes the pupil's row and his address row under the same id. Both are needed: a later update
// through PrepareIdentite gives up on a pupil who does not have exactly one address row. The
// caller wraps the two inserts in one transaction.
void InsereNouvelEleve(int id, const TInfoSiel &info)
{
    // A missing first name is written as one space, because InsereLigne would turn an empty text
    // into NULL. EcritIdentite uses the same space, so importing the same pupil again finds no
    // difference.
    InsereLigne(QStringLiteral("ELEVES"),
                {{"NOM", info.Nom},
                 {"PRENOM", info.Prenom.isEmpty() ? QStringLiteral(" ") : info.Prenom},
                 {"MATRICULE", info.Matricule},
                 {"SEXE_TYPE", info.Sexe},
                 {"LIEU_NAISSANCE", info.LieuNaissance},
                 {"CODE_PAYS_NAIS", info.CodePaysNais},
                 {"CODE_NATIONALITE", info.CodeNationalite},
                 {"NISS", info.Niss}},
                id, {{"NAISSANCE_DATE", info.NaissanceDate}});
    std::vector<std::pair<const char *, QString>> adresse = {
        {"ADRESSE", info.Adresse},
        {"NUMERO", info.Numero},
        {"NUM_BOITE", info.NumBoite},
        {"CODE_POSTAL2", info.CodePostal},
        {"LOCALITE", info.Localite},
        {"CODE_PAYS", info.CodePays},
        {"TEL_DOMICILE", info.TelDomicile},
        {"TEL_BUREAU", info.TelBureau},
        {"TELEPHONE3", info.Telephone3},
        {"NOM_RESP", info.NomResp},
        {"PRENOM_RESP", info.PrenomResp},
        {"QUALITE_RESP", info.QualiteResp},
        {"RESPONSABLE2_NOM", info.Resp2Nom},
        {"RESPONSABLE2_PRENOM", info.Resp2Prenom},
        {"RESPONSABLE2_TELEPHONE1", info.Resp2Telephone1},
        {"RESPONSABLE2_TELEPHONE2", info.Resp2Telephone2},
        {"RESPONSABLE2_TELEPHONE3", info.Resp2Telephone3},
        {"RESPONSABLE2_MAIL", info.Resp2Mail},
        {"RESPONSABLE2_QUALITE", info.Resp2Qualite},
        {"RESPONSABLE2_ADRESSE", info.Resp2Adresse},
        {"RESPONSABLE2_NUMERO", info.Resp2Numero},
        {"RESPONSABLE2_CODE_POSTAL", info.Resp2CodePostal},
        {"RESPONSABLE2_LOCALITE", info.Resp2Localite},
        {"RESPONSABLE2_NUM_BOITE", info.Resp2NumBoite},
        {"RESPONSABLE2_CODE_PAYS", info.Resp2CodePays},
    };
    // The family's mail comes from the files only where the school says so.
    if (GlobalParams.SIEL_MAIL)
        adresse.push_back({"MAIL", info.Mail});
    InsereLigne(QStringLiteral("ADRESSE"), adresse, id);
}

// What the identity import will write, decided before anything is written
// (the name question included), so that no transaction waits on the user.
struct PlanIdentite
{
    int eleveId = 0; // 0: a new pupil, drawn when written
    bool nouveau = false;
    bool ecrireNom = false;
};

// Only reads the database. Mode 1 updates the given pupil, mode 2 looks for the matricule and
// plans a new pupil when it is not found, and another mode gives nothing. No value means that the
// pupil is left alone. In mode 2 a plan that is not "nouveau" means he already exists, and the
// callers then write nothing.
std::optional<PlanIdentite> PrepareIdentite(int eleveId, const TInfoSiel &info, int mode)
{
    PlanIdentite plan;
    if (mode == 2) {
        // A blank matricule names nobody: the pupil is new.
        if (!info.Matricule.trimmed().isEmpty()) {
            TQueryInternal m;
            m.SetRequestLive(false);
            // Should several pupils share the matricule, the order by ELEVE_ID makes the choice
            // stable: the lowest id is taken.
            m.SQL().Add(QStringLiteral(
                "SELECT ELEVE_ID FROM ELEVES WHERE MATRICULE = :sMatricule ORDER BY ELEVE_ID"));
            Texte(m, "sMatricule", info.Matricule);
            m.Open();
            if (!m.IsEmpty()) {
                // A pupil with this matricule exists: not created again.
                plan.eleveId = m.Fields(0).AsInteger();
                return plan;
            }
        }
        plan.nouveau = true;
        plan.ecrireNom = true;
        return plan;
    }
    if (mode != 1)
        return std::nullopt;
    plan.eleveId = eleveId;
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT NOM, PRENOM FROM ELEVES WHERE ELEVE_ID = :iEleveId"));
    Entier(q, "iEleveId", eleveId);
    q.Open();
    if (q.RecordCount() != 1)
        return std::nullopt;
    TQueryInternal a;
    a.SetRequestLive(false);
    a.SQL().Add(QStringLiteral("SELECT COUNT(*) FROM ADRESSE WHERE ELEVE_ID = :iEleveId"));
    Entier(a, "iEleveId", eleveId);
    a.Open();
    // The write step edits the address row as well, so a pupil with none or with several is turned
    // down now, before the user is asked anything.
    if (a.Fields(0).AsInteger() != 1)
        return std::nullopt;

    const QString nomStocke = q.Fields(0).AsString();
    const QString prenomStocke = q.Fields(1).AsString();
    // Only the first 30 units of the file's name are compared with the stored one. Stored "DUPONT"
    // against "Dupont" is the same in upper case: no question is asked, but the name is rewritten.
    // "Dupond" is another name and needs the user's consent.
    const QString nom30 = info.Nom.left(30);
    if (nomStocke.toUpper().trimmed() != nom30.toUpper().trimmed()) {
        const QString question =
            QStringLiteral("Confirmez-vous la modification du nom de l'élève suivant:") + CRLF + CRLF +
            nomStocke + QLatin1Char(' ') + prenomStocke + CRLF + QStringLiteral("vers : ") + CRLF + info.Nom +
            QLatin1Char(' ') + info.Prenom + CRLF + CRLF +
            QStringLiteral("ATTENTION: Une réponse négative annule la reprise de cet élève");
        // A refusal drops the whole pupil and not just his name: neither identity nor address is
        // written, and ImporteEleve leaves his study row alone too.
        if (!AskConfirmation(question))
            return std::nullopt;
        plan.ecrireNom = true;
    } else if (nomStocke.trimmed() != nom30) {
        plan.ecrireNom = true; // a difference of case only
    }
    return plan;
}

void EcritIdentite(TQuery &q, const TInfoSiel &info, bool ecrireNom, bool &change)
{
    // The |= matters in this method and the next: it calls the writer even when change is already
    // true. With a short-circuit "or", the first difference would stop the following columns from
    // being written.
    if (ecrireNom)
        change |= EcritSiDifferent(q, "NOM", info.Nom);
    const QString prenom = info.Prenom.isEmpty() ? QStringLiteral(" ") : info.Prenom;
    TField &matricule = q.FieldByName(QStringLiteral("MATRICULE"));
    const QString ancien = matricule.AsString();
    // The stored matricule is saved before the file's one replaces it below, so the order of these
    // lines counts. Going from "A1" to "A2" puts "A1" in ANCIEN_MATRICULE; importing "A2" again
    // leaves it there, since the two are then equal.
    if (!ancien.isEmpty() && ancien != info.Matricule)
        change |= EcritSiDifferent(q, "ANCIEN_MATRICULE", ancien);
    change |= EcritSiDifferent(q, "PRENOM", prenom);
    change |= EcritSiDifferent(q, "MATRICULE", info.Matricule);
    change |= EcritSiDifferent(q, "SEXE_TYPE", info.Sexe);
    change |= EcritSiDifferent(q, "LIEU_NAISSANCE", info.LieuNaissance);
    // When this flag is set, the stored country stays whatever the file's field holds. The
    // nationality below follows the same rule with its own flag.
    if (!info.GardePaysNais)
        change |= EcritSiDifferent(q, "CODE_PAYS_NAIS", info.CodePaysNais);
    change |= EcritDateSiDifferente(q, "NAISSANCE_DATE", info.NaissanceDate);
    if (!info.GardeNationalite)
        change |= EcritSiDifferent(q, "CODE_NATIONALITE", info.CodeNationalite);
    // A primary pupil's file often lacks the number: a blank never erases it.
    if (!info.Fondamental || !info.Niss.trimmed().isEmpty())
        change |= EcritSiDifferent(q, "NISS", info.Niss);
}

void EcritAdresse(TQuery &q, const TInfoSiel &info, bool &change)
{
    // The pointers serve twice: they give the value to write, and their addresses tell the loop
    // below which entry it is dealing with.
    const std::pair<const char *, const QString *> champs[] = {
        {"ADRESSE", &info.Adresse},
        {"NUMERO", &info.Numero},
        {"NUM_BOITE", &info.NumBoite},
        {"CODE_POSTAL2", &info.CodePostal},
        {"LOCALITE", &info.Localite},
        {"CODE_PAYS", &info.CodePays},
        {"TEL_DOMICILE", &info.TelDomicile},
        {"TEL_BUREAU", &info.TelBureau},
        {"TELEPHONE3", &info.Telephone3},
        {"NOM_RESP", &info.NomResp},
        {"PRENOM_RESP", &info.PrenomResp},
        {"QUALITE_RESP", &info.QualiteResp},
        {"MAIL", &info.Mail},
        {"RESPONSABLE2_NOM", &info.Resp2Nom},
        {"RESPONSABLE2_PRENOM", &info.Resp2Prenom},
        {"RESPONSABLE2_TELEPHONE1", &info.Resp2Telephone1},
        {"RESPONSABLE2_TELEPHONE2", &info.Resp2Telephone2},
        {"RESPONSABLE2_TELEPHONE3", &info.Resp2Telephone3},
        {"RESPONSABLE2_MAIL", &info.Resp2Mail},
        {"RESPONSABLE2_QUALITE", &info.Resp2Qualite},
        {"RESPONSABLE2_ADRESSE", &info.Resp2Adresse},
        {"RESPONSABLE2_NUMERO", &info.Resp2Numero},
        {"RESPONSABLE2_CODE_POSTAL", &info.Resp2CodePostal},
        {"RESPONSABLE2_LOCALITE", &info.Resp2Localite},
        {"RESPONSABLE2_NUM_BOITE", &info.Resp2NumBoite},
        {"RESPONSABLE2_CODE_PAYS", &info.Resp2CodePays},
    };
    for (const auto &[colonne, valeur] : champs) {
        // The family's mail comes from the files only where the school says so.
        if (qstrcmp(colonne, "MAIL") == 0 && !GlobalParams.SIEL_MAIL)
            continue;
        // Addresses are compared, not contents. The two country fields may hold the same text, and
        // only the one whose own flag is set must keep its stored value.
        if ((valeur == &info.CodePays && info.GardePays) ||
            (valeur == &info.Resp2CodePays && info.GardeResp2Pays))
            continue;
        change |= EcritSiDifferent(q, colonne, *valeur);
    }
}

// Writes what the plan says; false when no identifier could be drawn (the
// draw showed why).
bool EcritPlanIdentite(const PlanIdentite &plan, const TInfoSiel &info, int &eleveId)
{
    // Several rows are written, so the callers run this inside a transaction. eleveId is set only
    // when the work has succeeded; on a false return or an exception it keeps the value it came
    // with.
    int id = plan.eleveId;
    if (plan.nouveau) {
        // The identifier is drawn at the time of writing, not when the plan is made, so an import
        // refused by the user or by the checks uses up none.
        id = DataModule1->NextCounter(QStringLiteral("ELEVES"));
        if (id < 1)
            return false;
        InsereNouvelEleve(id, info);
        eleveId = id;
        return true;
    }
    TQueryInternal q;
    q.SQL().Add(QStringLiteral("SELECT * FROM ELEVES WHERE ELEVE_ID = :iEleveId"));
    Entier(q, "iEleveId", id);
    q.Open();
    bool change = false;
    // Another workstation removed the pupil since the question.
    if (q.RecordCount() != 1)
        throw Exception(QStringLiteral("L'élève a été modifié par un autre poste : reprise annulée."));
    q.Edit();
    EcritIdentite(q, info, plan.ecrireNom, change);
    // With no difference the edit is given up, so importing an unchanged file posts nothing for
    // this row.
    if (change)
        q.Post();
    else
        q.Cancel();

    TQueryInternal a;
    a.SQL().Add(QStringLiteral("SELECT * FROM ADRESSE WHERE ELEVE_ID = :iEleveId"));
    Entier(a, "iEleveId", id);
    a.Open();
    // Reset so that the address row is posted for its own differences and not because the identity
    // had some.
    change = false;
    if (a.RecordCount() != 1)
        throw Exception(QStringLiteral("L'élève a été modifié par un autre poste : reprise annulée."));
    a.Edit();
    EcritAdresse(a, info, change);
    if (change)
        a.Post();
    else
        a.Cancel();
    eleveId = id;
    return true;
}

// Gives the first text unless it is empty and the second is not; with both empty the result is
// empty.
QString Premiere(const QString &a, const QString &b)
{
    return a.isEmpty() && !b.isEmpty() ? b : a;
}

// Languages 1 and 3: the file's, else the alternative one.
QString Langue1(const TInfoSiel &i)
{
    return Premiere(i.CodeLangue1, i.CodeLangueAlt1);
}
QString Langue3(const TInfoSiel &i)
{
    return Premiere(i.CodeLangue3, i.CodeLangueAlt3);
}
// For a new row the second language simply falls back on the second alternative one. Updating an
// existing row follows the longer rule of Langue2MiseAJour, so the two can give different results
// for the same file.
QString Langue2Nouvelle(const TInfoSiel &i)
{
    return i.CodeLangue2.isEmpty() ? i.CodeLangueAlt2 : i.CodeLangue2;
}
QString Langue2MiseAJour(const TInfoSiel &i)
{
    // Without a second language, the choice depends on whether the first alternative repeats the
    // first language. With "NL" as first language and alternatives "NL" and "DE", the result is
    // "DE". With alternatives "EN" and "DE" it is "EN", the first one that adds a language. If
    // neither case applies the result is empty.
    if (!i.CodeLangue2.isEmpty())
        return i.CodeLangue2;
    if (i.CodeLangue1 == i.CodeLangueAlt1 && !i.CodeLangueAlt2.isEmpty())
        return i.CodeLangueAlt2;
    if (i.CodeLangue1 != i.CodeLangueAlt1 && !i.CodeLangueAlt1.isEmpty())
        return i.CodeLangueAlt1;
    return i.CodeLangue2;
}

// The ordinary classes whose file leaves the second and third languages out.
bool ClasseSansLangues(const QString &code)
{
    static const QStringList kCodes = {
        QStringLiteral("1 D2 3 TQ"), QStringLiteral("1 D2 4 TQ"), QStringLiteral("1 D3 5 TQ"),
        QStringLiteral("1 D3 6 TQ"), QStringLiteral("1 D2 3 P"),  QStringLiteral("1 D2 4 P"),
        QStringLiteral("1 D3 5 P"),  QStringLiteral("1 D3 6 P"),  QStringLiteral("1 D3 7 P"),
        QStringLiteral("1 D3 7B P"), QStringLiteral("1 D3 7 TQ"),
    };
    // The whole code must match, spaces included: "1 D2 3 TQ" is in the list, but "1 D2 3" is not.
    return kCodes.contains(code);
}

void InsereEtude(int eleveId, const TInfoSiel &info, TDateTime dateInsClasse, int annee,
                 const QString &ancienneEcole, bool anterieure, TDateTime dateSortie, bool historique)
{
    // Names and values are matched by position, so a new column goes at the same place in both
    // lists and needs its parameter set below. The flag anterieure adds four columns, and
    // historique has an effect only with it. Without anterieure DATE_SORTIE is not named at all,
    // which leaves the row without a leaving date unless the table supplies one.
    QString colonnes = QStringLiteral(
        "ETUDE_ID, ELEVE_ID, CLASSE_CODE, GRILLE_CODE, CODE_IMPLANTATION, INSCRIPTION_DATE, SOUS_CLASSE, "
        "CODE_RELIGION, CODE_LANGUE, CODE_LANGUE_2, CODE_LANGUE_3, ANCIENNE_ECOLE, CODE_INTEXT, "
        "DATE_INS_CLASSE, "
        "DATE_MAJ, FLG_FONDAMENTAL, ANNEE_SCOLAIRE, TYPE, FORME, PHASE_SP, MATURITE");
    QString valeurs = QStringLiteral(
        ":iEtudeId, :iEleveId, :sClasseCode, :sGrilleCode, :sCodeImplantation, :dtInscription, :sSousClasse, "
        ":sCodeReligion, :sCodeLangue1, :sCodeLangue2, :sCodeLangue3, :sAncienneEcole, :sCodeIntExt, "
        ":dtDateInsClasse, getdate(), :iFlgFondamental, :iAnneeScolaire, :sType, :sForme, :sPhase, :sMaturite");
    if (anterieure) {
        colonnes += QStringLiteral(", DATE_SORTIE, FLG_HISTORIQUE, LIBELLE_OPTION, ECOLE_ID");
        valeurs += QStringLiteral(", :dtSortie, :iFlgHistorique, :sLibelleOption, :iEcoleId");
    }
    // The two forms of the text, with and without the four extra columns, are kept as two separate
    // statements.
    TQuery &q = RequeteImport(QStringLiteral("INSERT INTO ETUDES (") + colonnes + QStringLiteral(") VALUES (") +
                              valeurs + QLatin1Char(')'));
    const QHash<QString, int> &tailles = DataModule1->DBItm->ColumnSizesOf(QStringLiteral("ETUDES"));
    // Parameter and column names differ, for example sCodeLangue1 for CODE_LANGUE, so both are
    // given: one to set the value, the other to find the size it is cut to.
    auto texte = [&q, &tailles](const char *param, const char *colonne, const QString &valeur) {
        Texte(q, param, Coupe(valeur, tailles.value(QLatin1String(colonne))));
    };
    Entier(q, "iEtudeId", NouvelleEtudeId());
    Entier(q, "iEleveId", eleveId);
    texte("sClasseCode", "CLASSE_CODE", info.ClasseCode);
    texte("sGrilleCode", "GRILLE_CODE", info.GrilleCode);
    texte("sCodeImplantation", "CODE_IMPLANTATION", info.CodeImplantation);
    Date(q, "dtInscription", info.InscriptionDate);
    texte("sSousClasse", "SOUS_CLASSE", info.SousClasse);
    texte("sCodeReligion", "CODE_RELIGION", info.CodeReligion);
    texte("sCodeLangue1", "CODE_LANGUE", Langue1(info));
    texte("sCodeLangue2", "CODE_LANGUE_2", Langue2Nouvelle(info));
    texte("sCodeLangue3", "CODE_LANGUE_3", Langue3(info));
    texte("sAncienneEcole", "ANCIENNE_ECOLE", ancienneEcole);
    texte("sCodeIntExt", "CODE_INTEXT", info.CodeIntExt);
    Date(q, "dtDateInsClasse", dateInsClasse);
    Entier(q, "iFlgFondamental", info.Fondamental ? 1 : 0);
    Entier(q, "iAnneeScolaire", annee);
    texte("sType", "TYPE", info.Type);
    texte("sForme", "FORME", info.Forme);
    texte("sPhase", "PHASE_SP", info.PhaseSp);
    texte("sMaturite", "MATURITE", info.Maturite);
    if (anterieure) {
        Date(q, "dtSortie", historique ? dateSortie : TDateTime());
        if (historique) {
            Entier(q, "iFlgHistorique", 1);
            texte("sLibelleOption", "LIBELLE_OPTION", info.LibelleOption);
            Entier(q, "iEcoleId", info.EcoleId);
        } else {
            // The statement is reused from pupil to pupil. Without these clears, a row that is not
            // historic could take over the flag, option and school of the historic row written
            // before it.
            q.ParamByName(QStringLiteral("iFlgHistorique")).Clear();
            q.ParamByName(QStringLiteral("sLibelleOption")).Clear();
            q.ParamByName(QStringLiteral("iEcoleId")).Clear();
        }
    }
    q.ExecSQL();
}

// The open row of the year brought in line with the file; false when the
// pupil has none (or several: nothing is changed then either).
bool MetAJourEtude(TEcole &ecole, int eleveId, const TInfoSiel &info, TDateTime dateChangement,
                   bool &plusieurs)
{
    TQueryInternal q;
    q.SQL().Add(QStringLiteral("SELECT * FROM ETUDES WHERE ELEVE_ID = :iEleveId AND DATE_SORTIE IS NULL "
                               "AND ANNEE_SCOLAIRE = :iAnnee"));
    Entier(q, "iEleveId", eleveId);
    Entier(q, "iAnnee", ecole.AnneeScolaire);
    q.Open();
    // Lets ImporteEleve tell the two false results apart: a pupil with no open row is given one,
    // while one who already has several must not receive another.
    plusieurs = q.RecordCount() > 1;
    if (q.RecordCount() != 1)
        return false;
    q.Edit();
    const TDateTime maj = ecole.GetDateServeur();
    // A change date closes the open row and starts a new one instead of editing it. For a change
    // on 10 January at 14:00, the time is dropped, the old row ends on 9 January and the new one
    // starts on the 10th. The old row keeps its class, grid and languages as history.
    if (dateChangement.Value() > 0) {
        const TDateTime jour = DateOnly(dateChangement);
        q.FieldByName(QStringLiteral("DATE_SORTIE")).SetAsDateTime(jour - 1);
        q.FieldByName(QStringLiteral("DATE_MAJ")).SetAsDateTime(maj);
        q.Post();
        // Called while the caller's transaction is open, and it calls EnTransaction again itself,
        // so EnTransaction has to accept being nested. It also checks the class and the grid,
        // which is why this branch can return at once.
        ecole.AjouteEtudeImport(eleveId, info, jour);
        return true;
    }

    const QString langue1 = Langue1(info);
    QString langue2 = Langue2MiseAJour(info);
    QString langue3 = Langue3(info);
    // One missing language is enough for both stored ones to be considered. If the file gives "EN"
    // and no third language while the row holds "NL" and "DE", the row keeps "NL" and "DE". A
    // stored blank does not replace what the file gives.
    if ((langue2.isEmpty() || langue3.isEmpty()) && GlobalParams.SRCINFELEV == kSielOrdinaire &&
        ClasseSansLangues(info.ClasseCode)) {
        // The file does not carry them for these classes: the school's own stay.
        const QString ancienne2 = q.FieldByName(QStringLiteral("CODE_LANGUE_2")).AsString().trimmed();
        const QString ancienne3 = q.FieldByName(QStringLiteral("CODE_LANGUE_3")).AsString().trimmed();
        if (!ancienne2.isEmpty())
            langue2 = ancienne2;
        if (!ancienne3.isEmpty())
            langue3 = ancienne3;
    }

    bool change = false;
    // A row kept under the older short code of the file's class stays so.
    const QString classeLigne = q.FieldByName(QStringLiteral("CLASSE_CODE")).AsString();
    // When the row's class is the short form of the file's code, the two name the same class and
    // the column is left alone. An empty result means that there is no short form, so the file's
    // code is compared and written as usual.
    const QString court = GridCodeToShortCode(info.ClasseCode);
    if (court.isEmpty() || classeLigne != court)
        change |= EcritSiDifferent(q, "CLASSE_CODE", info.ClasseCode);
    change |= EcritSiDifferent(q, "SOUS_CLASSE", info.SousClasse);
    change |= EcritSiDifferent(q, "GRILLE_CODE", info.GrilleCode);
    change |= EcritDateSiDifferente(q, "INSCRIPTION_DATE", info.InscriptionDate);
    change |= EcritSiDifferent(q, "CODE_RELIGION", info.CodeReligion);
    change |= EcritSiDifferent(q, "CODE_LANGUE", langue1);
    change |= EcritSiDifferent(q, "CODE_LANGUE_2", langue2);
    change |= EcritSiDifferent(q, "CODE_LANGUE_3", langue3);
    change |= EcritSiDifferent(q, "CODE_IMPLANTATION", info.CodeImplantation);
    change |= EcritSiDifferent(q, "CODE_INTEXT", info.CodeIntExt);
    change |= EcritSiDifferent(q, "TYPE", info.Type);
    change |= EcritSiDifferent(q, "FORME", info.Forme);
    change |= EcritSiDifferent(q, "PHASE_SP", info.PhaseSp);
    change |= EcritSiDifferent(q, "MATURITE", info.Maturite);
    // NULL counts as different even from 0, so a row that never had the flag receives it at its
    // next import.
    TField &fondamental = q.FieldByName(QStringLiteral("FLG_FONDAMENTAL"));
    const int flag = info.Fondamental ? 1 : 0;
    if (fondamental.IsNull() || fondamental.AsInteger() != flag) {
        fondamental.SetAsInteger(flag);
        change = true;
    }
    // Out of the reception class: the integration data go.
    if (q.FieldByName(QStringLiteral("CLASSE_CODE")).AsString() != QLatin1String("DASPA") &&
        !q.FieldByName(QStringLiteral("DATE_INTEGRATION")).IsNull()) {
        // The test above reads the class after it was set in this same edit, so it is the pupil's
        // new class that decides. The integration date tells whether there is anything to clear,
        // and the five columns are emptied together.
        for (const char *c : {"CLASSE_CODE_DASPA", "GRILLE_CODE_DASPA", "SOUS_CLASSE_DASPA",
                              "CODE_IMPLANTATION_DASPA", "DATE_INTEGRATION"})
            q.FieldByName(QLatin1String(c)).Clear();
        change = true;
    }
    // DATE_MAJ is set only after this point. Setting it earlier would make every import look like
    // a change and lose the meaning of the date. An unchanged row also skips the checks of class
    // and grid.
    if (!change) {
        q.Cancel();
        return true;
    }
    q.FieldByName(QStringLiteral("DATE_MAJ")).SetAsDateTime(maj);
    q.Post();
    // The file's code is checked even when the row kept its short form, so the class and the grid
    // are created under the longer code if they are not there yet.
    ecole.VerifieClasse(info.ClasseCode);
    ecole.VerifieGrille(info.ClasseCode, info.GrilleCode, info.PhaseSp, info.DescriptifGrille);
    return true;
}

// The classes and grids found or made inside the open transaction of the
// main database: a file names the same few over and over. What a transaction
// learnt is forgotten with it.
QSet<QString> *CodesVusImport(bool grilles)
{
    struct Vus
    {
        const TDatabase *db = nullptr;
        quint64 transaction = 0;
        QSet<QString> classes, grilles;
    };
    static Vus vus;
    TDatabase *db = DataModule1->DBItm;
    // Outside a transaction nothing is remembered and the callers get null, which makes them ask
    // the database each time.
    if (!db->InTransaction())
        return nullptr;
    // The serial number tells one transaction from the next on the same database. Without it, a
    // class inserted by a transaction that was then rolled back would still be taken as present,
    // and would not be created again.
    if (vus.db != db || vus.transaction != db->TransactionSerial()) {
        vus = Vus{db, db->TransactionSerial(), {}, {}};
    }
    return grilles ? &vus.grilles : &vus.classes;
}

int AnneeDeEntree(const TEcole &ecole, TDateTime date)
{
    // Only a date in the school year just after the current one moves the row to that year. With
    // 2024 as the current year, a date of school year 2025 gives 2025, while one of 2023 or 2026
    // still gives 2024.
    if (!ecole.IsDateDansAnnee(date) && SchoolYearOf(date) == ecole.AnneeScolaire + 1)
        return ecole.AnneeScolaire + 1;
    return ecole.AnneeScolaire;
}

} // namespace

bool TEcole::ImporteIdentiteEleve(int eleveId, const TInfoSiel &info, int mode, int &eleveIdTrouve)
{
    ExigeDroit();
    ControleFiche(info);
    const std::optional<PlanIdentite> plan = PrepareIdentite(eleveId, info, mode);
    // In mode 2 the caller learns the id of a pupil who already exists although the method then
    // returns false. For a new pupil the plan holds 0, and the real id replaces it once the rows
    // are written.
    if (mode == 2 && plan)
        eleveIdTrouve = plan->eleveId;
    if (!plan || (mode == 2 && !plan->nouveau))
        return false;
    bool ecrit = false;
    EnTransaction([&] { return EcritPlanIdentite(*plan, info, eleveIdTrouve); }, &ecrit);
    return ecrit;
}

void TEcole::MajEtudeImport(int eleveId, const TInfoSiel &info, TDateTime dateChangement)
{
    ExigeDroit();
    ControleFiche(info, dateChangement);
    EnTransaction([&] {
        bool plusieurs = false;
        // The result and plusieurs are left unused on purpose of this call's contract: a pupil
        // without an open row, or with several, is simply not changed. ImporteEleve is the method
        // that adds a missing row.
        MetAJourEtude(*this, eleveId, info, dateChangement, plusieurs);
        return true;
    });
}

void TEcole::AjouteEtudeImport(int eleveId, const TInfoSiel &info, TDateTime dateEntree)
{
    ExigeDroit();
    ControleFiche(info, dateEntree);
    const TDateTime jour = DateOnly(dateEntree);
    const int annee = AnneeDeEntree(*this, jour);
    QString ancienneEcole;
    // The former school is carried over from the pupil's known study data only when the entry
    // falls in the current year; otherwise it stays empty. It is read before the new row is
    // inserted.
    if (IsDateDansAnnee(jour))
        if (TEleve *eleve = GetEleveById(eleveId))
            ancienneEcole = eleve->GetEtude().ANCIENNE_ECOLE;
    EnTransaction([&] {
        InsereEtude(eleveId, info, jour, annee, ancienneEcole, false, TDateTime(), false);
        // The class comes first, then its grid, in the same transaction as the study row that
        // names them, so that the three are written together.
        VerifieClasse(info.ClasseCode);
        VerifieGrille(info.ClasseCode, info.GrilleCode, info.PhaseSp, info.DescriptifGrille);
        return true;
    });
}

void TEcole::AjouteEtudeAnterieure(int eleveId, const TInfoSiel &info, TDateTime date, bool historique)
{
    ExigeDroit();
    ControleFiche(info, date);
    const TDateTime jour = DateOnly(date);
    EnTransaction([&] {
        if (historique) {
            // The leaving date is ten months after the entry, less one day: an entry on 1
            // September 2020 gives 1 July 2021, then 30 June 2021.
            const TDateTime sortie = TDateTime::FromDate(jour.ToDate().addMonths(10)) - 1;
            // The year of a historic row follows the registration date and not the date received,
            // falling back on the current year when there is none. Such a row does not create its
            // class or grid, while the other branch does.
            const int annee =
                info.InscriptionDate.IsZero() ? AnneeScolaire : SchoolYearOf(info.InscriptionDate);
            InsereEtude(eleveId, info, jour, annee, QString(), true, sortie, true);
        } else {
            InsereEtude(eleveId, info, jour, AnneeScolaire, QString(), true, TDateTime(), false);
            VerifieClasse(info.ClasseCode);
            VerifieGrille(info.ClasseCode, info.GrilleCode, info.PhaseSp, info.DescriptifGrille);
        }
        return true;
    });
}

bool TEcole::ImporteEleve(int eleveId, const TInfoSiel &info, int mode, TDateTime dateChangement,
                          int &eleveIdTrouve)
{
    ExigeDroit();
    ControleFiche(info, dateChangement);
    const std::optional<PlanIdentite> plan = PrepareIdentite(eleveId, info, mode);
    if (mode == 2 && plan)
        eleveIdTrouve = plan->eleveId;
    if (!plan || (mode == 2 && !plan->nouveau))
        return false;
    bool ecrit = false;
    EnTransaction(
        [&] {
            // A local id keeps eleveIdTrouve untouched until the identity has been written.
            int id = 0;
            if (!EcritPlanIdentite(*plan, info, id))
                return false;
            eleveIdTrouve = id;
            // For a new pupil the update is not even tried, as he can have no row yet. For an
            // existing one, the added row starts at the change date if there is one, else at the
            // registration date. Several open rows leave the studies as they are, but the identity
            // is still written.
            bool plusieurs = false;
            // A pupil without a current row of the year gets one.
            if (mode == 2 || !MetAJourEtude(*this, id, info, dateChangement, plusieurs)) {
                if (!plusieurs)
                    AjouteEtudeImport(id, info,
                                      dateChangement.Value() > 0 ? dateChangement : info.InscriptionDate);
            }
            return true;
        },
        &ecrit);
    return ecrit;
}

void TEcole::VerifieClasse(const QString &classeCode)
{
    ExigeDroit();
    // A row without class makes no class.
    if (classeCode.trimmed().isEmpty())
        return;
    QSet<QString> *vues = CodesVusImport(false);
    if (vues && vues->contains(classeCode))
        return;
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT CLASSE_CODE FROM CLASSE WHERE CLASSE_CODE = :sClasseCode"));
    Texte(q, "sClasseCode", classeCode);
    q.Open();
    if (!q.IsEmpty()) {
        if (vues)
            vues->insert(classeCode);
        return;
    }
    // The source of the pupils decides what is known of a new class. The ordinary Siel file and
    // ProEco have their level and type worked out from the code, the specialised one is created
    // with its degree as "-", and with another source no class is made at all.
    const QString source = GlobalParams.SRCINFELEV;
    QString degre = QStringLiteral("-");
    QString niveau;
    std::uint8_t type = 0;
    if (source == kSielOrdinaire)
        NiveauxClasseSiel(classeCode, degre, niveau, type);
    else if (source == kProEco)
        NiveauxClasseProEco(classeCode, degre, niveau, type);
    else if (source != kSielSpecialise)
        return;
    TQueryInternal w;
    if (source == kSielSpecialise) {
        // The level and teaching type are left out of the statement, so the table's own defaults
        // apply to them.
        w.SQL().Add(
            QStringLiteral("INSERT INTO CLASSE (CLASSE_CODE, DEGRE, ANNEE) VALUES (:sClasseCode, :sDegre, "
                           ":sAnnee)"));
    } else {
        w.SQL().Add(
            QStringLiteral("INSERT INTO CLASSE (CLASSE_CODE, DEGRE, ANNEE, NIVEAU, TYPE_ENSEIGNEMENT) "
                           "VALUES (:sClasseCode, :sDegre, :sAnnee, :sNiveau, :iType)"));
        Texte(w, "sNiveau", niveau);
        Entier(w, "iType", type);
    }
    Texte(w, "sClasseCode", classeCode);
    Texte(w, "sDegre", degre);
    Texte(w, "sAnnee", QStringLiteral("-"));
    w.ExecSQL();
    // Remembered only once the insert has gone through, so an insert that throws does not mark the
    // class as present.
    if (vues)
        vues->insert(classeCode);
}

void TEcole::NiveauxClasseSiel(const QString &classeCode, QString &degre, QString &niveau,
                               std::uint8_t &typeEnseignement) const
{
    // Reads the levels from pieces of the code, and when several pieces match, the last one tried
    // wins. For "1 D2 3 TQ", "D2" gives the second degree, " 3" gives level 3 and "TQ" gives type
    // 3.
    degre = QStringLiteral("-");
    niveau.clear();
    typeEnseignement = 0;
    if (GlobalParams.SRCINFELEV != kSielOrdinaire)
        return;
    auto a = [&classeCode](const char *texte) { return classeCode.contains(QLatin1String(texte)); };
    const char *const degres[] = {"1er degré", "2e degré", "3e degré", "4e degré"};
    for (int d = 1; d <= 4; ++d)
        if (a(QStringLiteral("D%1").arg(d).toLatin1().constData()))
            degre = QString::fromUtf8(degres[d - 1]);
    if (a("DASPA"))
        degre.clear();
    // The space before the digit is needed: in "1 D2 3 TQ" neither the leading 1 nor the 2 of "D2"
    // follows a space, so only the 3 is taken as the level.
    for (int n = 1; n <= 7; ++n)
        if (classeCode.contains(QStringLiteral(" %1").arg(n)))
            niveau = QString::number(n);
    if (a("DASPA"))
        niveau.clear();
    // The order matters because a later match replaces an earlier one. "DASPA" contains a "P" and
    // would stay at type 2 if its own entry, which brings it back to 0, did not come last.
    const std::pair<const char *, std::uint8_t> types[] = {{"C", 6},  {"1S", 7},   {"2S", 7}, {"G", 1},
                                                           {"P", 2},  {"TQ", 3},   {"TT", 4}, {"1D", 8},
                                                           {"2D", 8}, {"DASPA", 0}};
    for (const auto &[texte, type] : types)
        if (a(texte))
            typeEnseignement = type;
}

void TEcole::NiveauxClasseProEco(const QString &classeCode, QString &degre, QString &niveau,
                                 std::uint8_t &typeEnseignement) const
{
    degre = QStringLiteral("-");
    niveau.clear();
    typeEnseignement = 0;
    if (GlobalParams.SRCINFELEV != kProEco)
        return;
    auto a = [&classeCode](const QString &texte) { return classeCode.contains(texte); };
    // The digit may stand anywhere in the code and the highest one wins, since the loop goes
    // upwards. "3TQ" gives the second degree and level 3; "41" passes through level 1 and ends at
    // level 4. Without a digit from 1 to 7 the degree stays "-" and the level empty.
    for (int n = 1; n <= 7; ++n) {
        if (!a(QString::number(n)))
            continue;
        degre = n <= 2   ? QStringLiteral("1er degré")
                : n <= 4 ? QStringLiteral("2e degré")
                         : QStringLiteral("3e degré");
        niveau = QString::number(n);
    }
    const std::pair<const char *, std::uint8_t> types[] = {{"G", 1}, {"P", 2}, {"TQ", 3}, {"TT", 4}};
    for (const auto &[texte, type] : types)
        if (a(QLatin1String(texte)))
            typeEnseignement = type;
}

void TEcole::VerifieGrille(const QString &classeCode, const QString &grilleCode, const QString &phase,
                           const QString &descriptif)
{
    ExigeDroit();
    if (classeCode.trimmed().isEmpty() || grilleCode.trimmed().isEmpty())
        return;
    QSet<QString> *vues = CodesVusImport(true);
    // The same kind of separator as in TGrilles::Cle, so that two different pairs of codes cannot
    // join into the same key.
    const QString cle = classeCode + QChar(0x1f) + grilleCode;
    if (vues && vues->contains(cle))
        return;
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT GRILLE_CODE FROM GRILLE WHERE CLASSE_CODE = :sClasseCode "
                               "AND GRILLE_CODE = :sGrilleCode"));
    Texte(q, "sClasseCode", classeCode);
    Texte(q, "sGrilleCode", grilleCode);
    q.Open();
    // A grid that exists is left as it is: the phase and description received serve only when the
    // grid is created.
    if (!q.IsEmpty()) {
        if (vues)
            vues->insert(cle);
        return;
    }
    TQueryInternal w;
    w.SQL().Add(
        QStringLiteral("INSERT INTO GRILLE (CLASSE_CODE, GRILLE_CODE, TYPE_STRUCTURE, PHASE, DESCRIPTIF) "
                       "VALUES (:sClasseCode, :sGrilleCode, :sStructure, :sPhase, :sDescriptif)"));
    Texte(w, "sClasseCode", classeCode);
    Texte(w, "sGrilleCode", grilleCode);
    Texte(w, "sStructure", QStringLiteral("0"));
    const QHash<QString, int> &tailles = DataModule1->DBItm->ColumnSizesOf(QStringLiteral("GRILLE"));
    // These two only describe the grid, so cutting them is acceptable. The codes above are written
    // whole, because a cut code would name another grid.
    Texte(w, "sPhase", Coupe(phase, tailles.value(QStringLiteral("PHASE"))));
    Texte(w, "sDescriptif", Coupe(descriptif, tailles.value(QStringLiteral("DESCRIPTIF"))));
    w.ExecSQL();
    if (vues)
        vues->insert(cle);
}

void TEcole::CopieInfosGrille(const QString &classeCode, const QString &grilleSource,
                              const QString &grilleDestination)
{
    // Asks for the right on this particular module, unlike the import methods, which call
    // ExigeDroit without arguments.
    ExigeDroit({.Module = ModuleDroit::Etablissement});
    // A pattern for one column's subquery, with %1 replaced by the column name. Source and
    // destination share the class code, so the copy stays within one class.
    const QString source = QStringLiteral("(SELECT G1.%1 FROM GRILLE G1 WHERE G1.CLASSE_CODE = :sClasseCode "
                                          "AND G1.GRILLE_CODE = :sCodeGrilleSource)");
    TQueryInternal q;
    // The final EXISTS protects the destination: if the source grid did not exist, each subquery
    // would give NULL and the four columns would be wiped. A destination that does not exist
    // matches no row, and nothing is written.
    q.SQL().Add(QStringLiteral("UPDATE GRILLE SET METIER = ") + source.arg(QStringLiteral("METIER")) +
                QStringLiteral(", SECTEUR_PROFESS = ") + source.arg(QStringLiteral("SECTEUR_PROFESS")) +
                QStringLiteral(", GROUPE_PROFESS = ") + source.arg(QStringLiteral("GROUPE_PROFESS")) +
                QStringLiteral(", PHASE = ") + source.arg(QStringLiteral("PHASE")) +
                QStringLiteral(" WHERE CLASSE_CODE = :sClasseCode AND GRILLE_CODE = :sCodeGrilleDestination "
                               "AND EXISTS (SELECT 1 FROM GRILLE G1 WHERE G1.CLASSE_CODE = :sClasseCode "
                               "AND G1.GRILLE_CODE = :sCodeGrilleSource)"));
    Texte(q, "sClasseCode", classeCode);
    Texte(q, "sCodeGrilleSource", grilleSource);
    Texte(q, "sCodeGrilleDestination", grilleDestination);
    q.ExecSQL();
}
