/*
 * Keeps the school's teachers in memory and writes them back to the PROFESSEUR table. Building a
 * TProfesseurs runs the select and turns each row into a TProfesseur; the searches by name,
 * identifier or login, and the count, then walk those items without a query. IsUtilise is the
 * exception, since references to a teacher sit in other tables. Passwords stay in the items as the
 * rows hold them, and a value still in clear is enciphered when its row is written.
 */
#include "model/school/Classe_Professeurs.h"

#include "core/FieldFlags.h"
#include "core/Secrets.h"
#include "core/SqlValues.h"
#include "model/school/CourtesyTitles.h"
#include "platform/TDatabase.h"

QString TProfesseur::GetFullName() const
{
    // The trim removes the joining space when one name is missing: "Dupont" with no first name
    // gives "Dupont", not "Dupont ".
    return QString(NOM + QLatin1Char(' ') + PRENOM).trimmed();
}

QString TProfesseur::GetDisplayName() const
{
    // With a title the first name is left out; only a teacher with code 0 is shown by surname and
    // first name.
    if (CODE_TITRE != 0)
        return TitreCourt(CODE_TITRE) + QLatin1Char(' ') + NOM;
    return NOM + QLatin1Char(' ') + PRENOM;
}

void TProfesseur::SetCodeTitre(int value)
{
    // Codes 0 to 3 are kept; 4 or -1, for example, becomes 0.
    CODE_TITRE = ValidTitleCode(value);
}

TProfesseurs::TProfesseurs()
{
    Load();
}

void TProfesseurs::SetSQL()
{
    // Namesakes in the order of their creation, the same on every database.
    SelectSQL = QStringLiteral("SELECT * FROM PROFESSEUR ORDER BY NOM, PRENOM, PROFESSEUR_ID");
    KeyField = QStringLiteral("PROFESSEUR_ID");
    CounterName = QStringLiteral("PROFESSEURS");
}

void TProfesseurs::LoadItems()
{
    while (!Query->Eof()) {
        auto *p = new TProfesseur;
        // Appended directly, not through Add, so a stored row with a blank surname still loads
        // instead of raising EProfExistant.
        Items.append(p);
        p->Id = Query->FieldByName(QStringLiteral("PROFESSEUR_ID")).AsInteger();
        p->NOM = Query->FieldByName(QStringLiteral("NOM")).AsString();
        p->PRENOM = Query->FieldByName(QStringLiteral("PRENOM")).AsString();
        p->CODE_TITRE = Query->FieldByName(QStringLiteral("CODE_TITRE")).AsInteger();
        p->MOT_PASSE = Query->FieldByName(QStringLiteral("MOT_PASSE")).AsString();
        // Older databases stop somewhere among the later columns.
        if (const TField *f = Query->FindField(QStringLiteral("CODE_LOGIN"))) {
            p->CODE_LOGIN = f->AsString();
            // Each test reuses f, so the first missing column leaves it null and ends the chain.
            // Without OBSOLETE, for example, FLG_FONDAMENTAL and MATRICULE are not looked up and
            // keep their defaults. A new column therefore belongs at the end of the chain, in the
            // order the databases gained them.
            if ((f = Query->FindField(QStringLiteral("ACCESS_WIFI"))))
                p->ACCESS_WIFI = f->AsString() == QLatin1String("1");
            if (f && (f = Query->FindField(QStringLiteral("OBSOLETE"))))
                p->OBSOLETE = f->AsString() == QLatin1String("1");
            if (f && (f = Query->FindField(QStringLiteral("FLG_FONDAMENTAL"))))
                p->FLG_FONDAMENTAL = FlagIsOne(*f);
            if (f && (f = Query->FindField(QStringLiteral("MATRICULE"))))
                p->MATRICULE = f->AsString();
        }
        Query->Next();
    }
}

void TProfesseurs::WriteItem(int index)
{
    const TProfesseur *p = GetItem(index);
    SetFieldText(Query->FieldByName(QStringLiteral("NOM")), p->NOM);
    SetFieldText(Query->FieldByName(QStringLiteral("PRENOM")), p->PRENOM);
    Query->FieldByName(QStringLiteral("CODE_TITRE")).SetAsInteger(p->CODE_TITRE);
    // Kept enciphered under the school key: the Windows agent and the access
    // sheets need it in clear, so it cannot be a hash. Older hashed values stay.
    const QString &motDePasse = p->MOT_PASSE;
    // LoadItems keeps the stored form, so saving an unchanged teacher meets an enciphered value
    // here and must pass it through, or it would be enciphered twice. An empty password stays
    // empty, which keeps "no password" recognisable.
    SetFieldText(Query->FieldByName(QStringLiteral("MOT_PASSE")),
                 motDePasse.isEmpty() || Secrets::IsEncrypted(motDePasse) ||
                         motDePasse.startsWith(QLatin1String("pbkdf2$"))
                     ? motDePasse
                     : Secrets::Encrypt(motDePasse));
    // Here each later column is tested on its own, so a missing one does not stop the next from
    // being written.
    if (TField *f = Query->FindField(QStringLiteral("CODE_LOGIN")))
        SetFieldText(*f, p->CODE_LOGIN);
    if (TField *f = Query->FindField(QStringLiteral("ACCESS_WIFI")))
        SetFlagTextOneOrNull(*f, p->ACCESS_WIFI);
    if (TField *f = Query->FindField(QStringLiteral("OBSOLETE")))
        SetFlagTextOneOrNull(*f, p->OBSOLETE);
    if (TField *f = Query->FindField(QStringLiteral("FLG_FONDAMENTAL")))
        SetFlagOneOrNull(*f, p->FLG_FONDAMENTAL);
    if (TField *f = Query->FindField(QStringLiteral("MATRICULE")))
        SetFieldText(*f, p->MATRICULE);
}

TProfesseur *TProfesseurs::FindById(int id) const
{
    return FindItemById<TProfesseur>(Items, id);
}

// Spaces around the names and letter case are ignored on both sides, so " dupont " finds "Dupont";
// accents still count. `except` lets a teacher being edited keep his own name without matching
// himself, and null excludes nobody. Among namesakes the first in list order is returned.
TProfesseur *TProfesseurs::FindByNom(const QString &surname, const QString &firstName,
                                     const TProfesseur *except) const
{
    const QString nom = surname.trimmed();
    const QString prenom = firstName.trimmed();
    for (TBaseObject *item : Items) {
        auto *p = static_cast<TProfesseur *>(item);
        if (p != except && p->NOM.trimmed().compare(nom, Qt::CaseInsensitive) == 0 &&
            p->PRENOM.trimmed().compare(prenom, Qt::CaseInsensitive) == 0)
            return p;
    }
    return nullptr;
}

TProfesseur *TProfesseurs::Add(TProfesseur *teacher)
{
    // Tested before the base Add, so a refused teacher never enters the list and remains the
    // caller's.
    if (teacher->NOM.trimmed().isEmpty())
        throw EProfExistant(QStringLiteral("Un nom pour le professeur est obligatoire"));
    TDistributor::Add(teacher);
    return teacher;
}

TProfesseur *TProfesseurs::AddSiNomme(TProfesseur *teacher)
{
    // One name is enough here: a first name alone is accepted, though Add would refuse it. On
    // nullptr the object is not freed, so the caller still has to deal with it.
    if (teacher->NOM.trimmed().isEmpty() && teacher->PRENOM.trimmed().isEmpty())
        return nullptr;
    TDistributor::Add(teacher);
    return teacher;
}

TProfesseur *TProfesseurs::Modify(TProfesseur *teacher)
{
    TDistributor::Add(teacher);
    return teacher;
}

namespace {
// The juries come with the certificates' tables: a database without them
// has no jury to reference a teacher.
bool JuryClassePresente(TDatabase *db)
{
    if (!db)
        return false;
    // Table names are compared without regard to case, because databases differ in the case they
    // report.
    const QStringList tables = db->Connection().tables();
    for (const QString &t : tables)
        if (t.compare(QLatin1String("JURY_CLASSE"), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}
} // namespace

bool TProfesseurs::IsUtilise(const TProfesseur *teacher)
{
    // A teacher without a row yet has no identifier that another table could hold.
    if (teacher->Id <= 0)
        return false;
    const QString id = QString::number(teacher->Id);
    // The tests stop at the first reference found. The jury table comes last and behind its
    // presence check, because querying a table that does not exist would fail.
    return RowExists(QStringLiteral("MATIERES_CLASSES"), QStringLiteral("PROFID"), id) ||
           RowExists(QStringLiteral("MATIERES_CLASSES_PROFS"), QStringLiteral("PROFESSEUR_ID"), id) ||
           RowExists(QStringLiteral("SOUSCLASSE"), QStringLiteral("TITULAIRE"), id) ||
           RowExists(QStringLiteral("SOUSCLASSE"), QStringLiteral("COTITULAIRE"), id) ||
           (JuryClassePresente(Query->Database()) &&
            RowExists(QStringLiteral("JURY_CLASSE"), QStringLiteral("PROFESSEUR_ID"), id));
}

bool TProfesseurs::ExistsLogin(const QString &code, const TProfesseur *except) const
{
    // The code is compared as given, without trimming. An empty code equals the empty login of any
    // other teacher, so callers should rule it out before asking.
    for (TBaseObject *item : Items)
        if (item != except && static_cast<TProfesseur *>(item)->CODE_LOGIN.compare(code, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

int TProfesseurs::CountActifs() const
{
    int n = 0;
    for (TBaseObject *item : Items)
        n += static_cast<TProfesseur *>(item)->OBSOLETE ? 0 : 1;
    return n;
}
