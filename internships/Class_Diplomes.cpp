/*
 * Loads, searches and writes a pupil's certificates, and answers which certificates and results
 * the parameter tables allow. A pupil's certificate list sits in one cache slot, under either the
 * report cards' or the certificates' right, and lookups by type go through that slot for the
 * pupil's current year, class and grid. The wizard's writes therefore first put a list with the
 * right module in the slot, then find or make the row, note its old values, change it and save. A
 * failed save puts the objects in memory back before the exception goes on. The parameter tables
 * are loaded once per school cache and answer as bit sets or per-type entries.
 */
#include "internships/Class_Diplomes.h"

#include "core/SaveTransaction.h"
#include "core/SqlValues.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"

#include <QRegularExpression>

#include <memory>
#include <tuple>

namespace {
QString DiplCol(const char *name)
{
    return QString::fromLatin1(name);
}

// Indexed directly by certificate type, so the empty first entry stands for type 0 and must stay.
// The order has to match the short names below.
const char *const kNomsLongsCertificat[] = {"",
                                            "certificat d'enseignement secondaire du deuxième degré (CE2D)",
                                            "certificat d'enseignement secondaire supérieur (CESS)",
                                            "certificat d'étude",
                                            "certificat de qualification",
                                            "certificat de gestion",
                                            "attestation de compétences complémentaires",
                                            "certificat d'étude de base (CEB)",
                                            "attestation de compétences générales ou spécifiques",
                                            "attestation de compétences professionnelles du 2e degré (CEFA)",
                                            "certificat de qualification spécifique - article 45 (CEFA)"};

const char *const kNomsCourtsCertificat[] = {"",
                                             "C.E.S.D.D.",
                                             "C.E.S.S.",
                                             "certificat d'étude",
                                             "certificat de qualification",
                                             "certificat de gestion",
                                             "attestation de comp. compl.",
                                             "C.E.B.",
                                             "attestation de comp. gen. ou spécif.",
                                             "attestation de comp. prof. 2e degré",
                                             "certif. qualification spécifique"};

// Unlike the two tables above, this one has no empty first entry: type 7 is found at index 6,
// "CEB".
const char *const kCodesCertificat[] = {"CE2D",
                                        "CESS",
                                        "certificat d'étude",
                                        "certificat de qualification",
                                        "certificat de gestion",
                                        "attestation de comp. compl.",
                                        "CEB",
                                        "attestation de comp. gen. ou spécif.",
                                        "attestation de comp. prof. 2e degré",
                                        "certif. qualification spécifique"};

// Bit n of a set, for example 4 gives 16. A number outside 0..31 gives 0, which leaves a set
// unchanged when or-ed in; shifting a 32-bit value by 32 or more would be undefined.
quint32 DiplBit(int n)
{
    return n >= 0 && n < 32 ? (quint32{1} << n) : 0;
}

// Reads a column into a byte. NULL and values outside 0..255 become 0 instead of wrapping: 300
// gives 0, not 44.
std::uint8_t DiplOctet(const TField &f)
{
    const qint64 n = f.IsNull() ? 0 : f.AsInteger();
    return n < 0 || n > 255 ? 0 : static_cast<std::uint8_t>(n);
}
} // namespace

QString NomLongCertificat(int type)
{
    // The texts hold accented letters, hence UTF-8 here where the column names make do with
    // Latin-1.
    return type >= 1 && type <= 10 ? QString::fromUtf8(kNomsLongsCertificat[type]) : QString();
}

QString NomCourtCertificat(int type)
{
    return type >= 1 && type <= 10 ? QString::fromUtf8(kNomsCourtsCertificat[type]) : QString();
}

QString CodeCertificat(int type)
{
    // Shifted by one because the code table starts at type 1.
    return type >= 1 && type <= 10 ? QString::fromUtf8(kCodesCertificat[type - 1]) : QString();
}

// ------------------------------------------------------------------ TDiplome

void TDiplome::SetNomsCQ(const QStringList &profils)
{
    // All six slots are assigned, so a shorter list also clears what the later slots held: one
    // profile given to a certificate that had three leaves one.
    for (int k = 0; k < NombreProfilsCertificat; ++k)
        NOM_CQ[k] = k < profils.size() && !profils[k].trimmed().isEmpty() ? profils[k] : QString();
}

// Closes the gaps between slots, so a position in the result is not a slot number. With slots 1
// and 3 filled the list has two entries, and passing it back to SetNomsCQ would fill slots 1 and
// 2.
QStringList TDiplome::GetNomsCQ() const
{
    QStringList liste;
    for (const QString &nom : NOM_CQ)
        if (!nom.trimmed().isEmpty())
            liste.append(nom);
    return liste;
}

// ----------------------------------------------------------------- TDiplomes

TDiplomes::TDiplomes(int eleveId, int module) : EleveId(eleveId), Module(module)
{
    // Loading has to wait for this constructor's body: SetSQL binds EleveId, and the overrides of
    // this class are not reachable from the base constructor.
    Load();
}

void TDiplomes::SetSQL()
{
    // The order by year matters beyond display: the FindLastQualification searches walk the list
    // backwards and take the first match as the latest.
    SelectSQL =
        QStringLiteral("SELECT * FROM DIPLOME WHERE ELEVE_ID = :iEleve ORDER BY ANNEE_SCOLAIRE, DIPLOME_ID");
    KeyField = QStringLiteral("DIPLOME_ID");
    CounterName = QStringLiteral("DIPLOME");
    Query->SQL().SetText(SelectSQL);
    Query->ParamByName(QStringLiteral("iEleve")).SetAsInteger(EleveId);
}

void TDiplomes::LoadItems()
{
    // Column names in slot order; WriteItem uses the same order, so a profile returns to the slot
    // it came from.
    static const char *const kCq[] = {"NOM_CQ1", "NOM_CQ2", "NOM_CQ3", "NOM_CQ4", "NOM_CQ5", "NOM_CQ6"};
    while (!Query->Eof()) {
        auto *d = new TDiplome;
        // Rows go straight into Items, not through Add, so neither the duplicate check nor the
        // clearing of profiles is applied to what the table holds.
        Items.append(d);
        d->Id = Query->FieldByName(KeyField).AsInteger();
        d->ANNEE_SCOLAIRE = Query->FieldByName(DiplCol("ANNEE_SCOLAIRE")).AsInteger();
        d->CLASSE_CODE = Query->FieldByName(DiplCol("CLASSE_CODE")).AsString();
        // Trimmed because Find compares grid codes exactly and FindDiplome passes a trimmed one.
        d->GRILLE_CODE = Query->FieldByName(DiplCol("GRILLE_CODE")).AsString().trimmed();
        d->TYPE_CERTIFICAT = DiplOctet(Query->FieldByName(DiplCol("TYPE_CERTIFICAT")));
        d->TYPE_RESULTAT = DiplOctet(Query->FieldByName(DiplCol("TYPE_RESULTAT")));
        d->TYPE_SESSION = DiplOctet(Query->FieldByName(DiplCol("TYPE_SESSION")));
        d->NUMERO = Query->FieldByName(DiplCol("NUMERO")).AsString();
        d->RESTRICTIONS = Query->FieldByName(DiplCol("RESTRICTIONS")).AsString();
        for (int k = 0; k < NombreProfilsCertificat; ++k)
            d->NOM_CQ[k] = Query->FieldByName(DiplCol(kCq[k])).AsString();
        Query->Next();
    }
}

// Fills the query's current record from one item. Texts are cut to the lengths given here while
// the object keeps its full text. The pupil comes from the list, as a certificate doesn't carry
// its own ELEVE_ID.
void TDiplomes::WriteItem(int index)
{
    static const char *const kCq[] = {"NOM_CQ1", "NOM_CQ2", "NOM_CQ3", "NOM_CQ4", "NOM_CQ5", "NOM_CQ6"};
    const TDiplome *d = GetItem(index);
    Query->FieldByName(DiplCol("ELEVE_ID")).SetAsInteger(EleveId);
    Query->FieldByName(DiplCol("ANNEE_SCOLAIRE")).SetAsInteger(d->ANNEE_SCOLAIRE);
    SetFieldText(Query->FieldByName(DiplCol("CLASSE_CODE")), d->CLASSE_CODE.left(10));
    SetFieldText(Query->FieldByName(DiplCol("GRILLE_CODE")), d->GRILLE_CODE.left(18));
    Query->FieldByName(DiplCol("TYPE_CERTIFICAT")).SetAsInteger(d->TYPE_CERTIFICAT);
    Query->FieldByName(DiplCol("TYPE_RESULTAT")).SetAsInteger(d->TYPE_RESULTAT);
    Query->FieldByName(DiplCol("TYPE_SESSION")).SetAsInteger(d->TYPE_SESSION);
    SetFieldText(Query->FieldByName(DiplCol("NUMERO")), d->NUMERO.left(18));
    SetFieldText(Query->FieldByName(DiplCol("RESTRICTIONS")), d->RESTRICTIONS.left(250));
    for (int k = 0; k < NombreProfilsCertificat; ++k)
        SetFieldText(Query->FieldByName(DiplCol(kCq[k])), d->NOM_CQ[k].left(200));
}

bool TDiplomes::Save()
{
    // With nothing to write, no transaction is opened.
    if (!IsModified())
        return true;
    TSaveTransaction transaction;
    // Tracked before the base class writes, so that the transaction knows the list's state from
    // before the save. An exception from the save skips Commit and reaches the caller; the return
    // value is true on both paths.
    transaction.Track(*this);
    TDistributor::Save();
    transaction.Commit();
    return true;
}

// Takes a new certificate or one already in the list. A held one skips the duplicate search and
// only passes through the profile rule and the base Add, which is how the writers below hand over
// a changed row.
TDiplome *TDiplomes::Add(TDiplome *diplome)
{
    if (!diplome)
        return nullptr;
    TDiplome *garde = diplome;
    if (!Items.contains(diplome)) {
        if (TDiplome *existant = Find(diplome->ANNEE_SCOLAIRE, diplome->CLASSE_CODE, diplome->GRILLE_CODE,
                                      diplome->TYPE_CERTIFICAT)) {
            // The new object's result, session and number go with it; a caller that wants them on
            // the held row must set them on the returned pointer.
            delete diplome;
            garde = existant;
        }
    }
    // Applied to the row that is kept, whether new or held: type 4 with result 4 empties all six
    // slots, even if the caller has just filled them.
    if (garde->TYPE_CERTIFICAT == CertificatQualification && garde->TYPE_RESULTAT == ResultatPasObtenu)
        garde->NOM_CQ.fill(QString());
    return static_cast<TDiplome *>(TDistributor::Add(garde));
}

// Class and grid codes are compared exactly, case and spaces included. The first match in list
// order wins, and null means none.
TDiplome *TDiplomes::Find(int anneeScolaire, const QString &classeCode, const QString &grilleCode,
                          int type) const
{
    for (int i = 0; i < Count(); ++i) {
        TDiplome *d = GetItem(i);
        if (d->ANNEE_SCOLAIRE == anneeScolaire && d->CLASSE_CODE == classeCode &&
            d->GRILLE_CODE == grilleCode && d->TYPE_CERTIFICAT == type)
            return d;
    }
    return nullptr;
}

// "Last" is the position in the list, which for loaded rows means the latest year and, within it,
// the highest DIPLOME_ID.
TDiplome *TDiplomes::FindLastQualification() const
{
    for (int i = Count() - 1; i >= 0; --i)
        if (GetItem(i)->TYPE_CERTIFICAT == CertificatQualification)
            return GetItem(i);
    return nullptr;
}

// The year itself is excluded: with qualifications in 2021, 2022 and 2023, asking for 2023 gives
// the one of 2022.
TDiplome *TDiplomes::FindLastQualificationBefore(int anneeScolaire) const
{
    for (int i = Count() - 1; i >= 0; --i)
        if (GetItem(i)->TYPE_CERTIFICAT == CertificatQualification &&
            GetItem(i)->ANNEE_SCOLAIRE < anneeScolaire)
            return GetItem(i);
    return nullptr;
}

// ------------------------------------------------------------ TParamDiplomes

TParamDiplomes::TParamDiplomes() : TMasterDetail(true)
{
    Load();
}

void TParamDiplomes::SetSQL()
{
    SelectSQL = QStringLiteral("SELECT NIVEAU, TYPE_ENSEIGNEMENT, TYPE_CERTIFICAT FROM PARAM_CERTIFICAT");
    // NIVEAU is not unique in this result, and no counter is named because the rows are never
    // written.
    KeyField = QStringLiteral("NIVEAU");
    Query->SQL().SetText(SelectSQL);
}

void TParamDiplomes::LoadItems()
{
    // The rows are kept in m_lignes rather than Items; emptying it first keeps a repeated load
    // from doubling them.
    m_lignes.clear();
    while (!Query->Eof()) {
        bool ok = false;
        // The teaching type is read as text and converted; text that is not a number, or is empty,
        // counts as 0.
        const int type = Query->FieldByName(DiplCol("TYPE_ENSEIGNEMENT")).AsString().trimmed().toInt(&ok);
        m_lignes.push_back({Query->FieldByName(DiplCol("NIVEAU")).AsInteger(), ok ? type : 0,
                            Query->FieldByName(DiplCol("TYPE_CERTIFICAT")).AsInteger()});
        Query->Next();
    }
}

// The class levels at which a certificate type can be obtained, one bit per level: levels 5 and 6
// give 32 + 64 = 96. Negative levels are dropped by DiplBit, those from 16 up by the test here.
quint32 TParamDiplomes::GetNiveaux(int type) const
{
    quint32 set = 0;
    for (const TLigne &l : m_lignes)
        if (l.Type == type && l.Niveau < 16)
            set |= DiplBit(l.Niveau);
    return set;
}

quint32 TParamDiplomes::GetTypesEnseignement(int type, int niveau) const
{
    quint32 set = 0;
    for (const TLigne &l : m_lignes)
        if (l.Type == type && l.Niveau == niveau && l.TypeEnseignement < 16)
            set |= DiplBit(l.TypeEnseignement);
    return set;
}

// Despite the name, the bits are certificate types, not results: types 2 and 4 give 4 + 16 = 20.
// Zero means no row matches that level and teaching type.
quint32 TParamDiplomes::GetTypesResultat(int niveau, int typeEnseignement) const
{
    quint32 set = 0;
    for (const TLigne &l : m_lignes)
        if (l.Niveau == niveau && l.TypeEnseignement == typeEnseignement && l.Type < 16)
            set |= DiplBit(l.Type);
    return set;
}

// ---------------------------------------------------- TParamResultatDiplomes

TParamResultatDiplomes::TParamResultatDiplomes() : TMasterDetail(true)
{
    Load();
}

void TParamResultatDiplomes::SetSQL()
{
    // LoadItems needs this order, since it starts a new entry whenever the type changes from one
    // row to the next.
    SelectSQL =
        QStringLiteral("SELECT * FROM PARAM_RESULTAT_CERTIFICAT ORDER BY TYPE_CERTIFICAT, TYPE_RESULTAT");
    KeyField = QStringLiteral("TYPE_CERTIFICAT");
    Query->SQL().SetText(SelectSQL);
}

// Groups the sorted rows into one entry per certificate type. Rows (2, 1), (2, 4) and (7, 1) give
// two entries: type 2 with results 1 and 4 marked present, and type 7 with result 1.
void TParamResultatDiplomes::LoadItems()
{
    TParamResultatDiplome *courant = nullptr;
    while (!Query->Eof()) {
        const int type = Query->FieldByName(DiplCol("TYPE_CERTIFICAT")).AsInteger();
        const int resultat = Query->FieldByName(DiplCol("TYPE_RESULTAT")).AsInteger();
        if (type > 0 && type < 256 && (!courant || courant->TYPE_CERTIFICAT != type)) {
            courant = new TParamResultatDiplome;
            courant->TYPE_CERTIFICAT = static_cast<std::uint8_t>(type);
            courant->Id = type;
            Items.append(courant);
        }
        // Results past 17 have no place in the entries: ignored.
        if (courant && resultat >= 0 && resultat < static_cast<int>(courant->Resultats.size()))
            courant->Resultats[resultat] = {static_cast<std::uint8_t>(resultat), 1};
        Query->Next();
    }
}

// Null when the table has no row for the type, so the result must be tested before Accepte is
// called on it.
TParamResultatDiplome *TParamResultatDiplomes::FindByType(int type) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->TYPE_CERTIFICAT == type)
            return GetItem(i);
    return nullptr;
}

TParamDiplomes *TEcole::GetParamDiplomes()
{
    return Cache(TCacheEcole::ParamDiplomes).GetOrCreate<TParamDiplomes>([] {
        return std::make_unique<TParamDiplomes>();
    });
}

TParamResultatDiplomes *TEcole::GetParamResultatDiplomes()
{
    return Cache(TCacheEcole::ParamResultatDiplomes).GetOrCreate<TParamResultatDiplomes>([] {
        return std::make_unique<TParamResultatDiplomes>();
    });
}

// Builds the list with the default module, the report cards' right. GetDiplomesCertificats uses
// the same slot, so a list it has put there is returned here too.
TDiplomes *TEleve::GetDiplomes()
{
    return Cache.Slot(TCacheEleve::Diplomes).GetOrCreate<TDiplomes>([this] {
        return std::make_unique<TDiplomes>(ELEVE_ID);
    });
}

// Looks only at the pupil's current year, class and grid; a certificate of the same type from
// another year is not found.
TDiplome *TEleve::FindDiplome(int typeCertificat)
{
    return GetDiplomes()->Find(AnneeScolaire, CLASSE_CODE, GRILLE_CODE.trimmed(), typeCertificat);
}

// The result and session serve only a certificate made here. An existing one comes back unchanged,
// so a caller that wants to update it must set them itself. Nothing is saved.
TDiplome *TEleve::GetOrCreateDiplome(int typeCertificat, int resultat, int session)
{
    if (TDiplome *existant = FindDiplome(typeCertificat))
        return existant;
    auto *d = new TDiplome;
    d->ANNEE_SCOLAIRE = AnneeScolaire;
    d->CLASSE_CODE = CLASSE_CODE;
    d->GRILLE_CODE = GRILLE_CODE.trimmed();
    d->TYPE_CERTIFICAT = static_cast<std::uint8_t>(typeCertificat);
    d->TYPE_RESULTAT = static_cast<std::uint8_t>(resultat);
    d->TYPE_SESSION = static_cast<std::uint8_t>(session);
    return GetDiplomes()->Add(d);
}

// ------------------------------------------------ the certificates wizard's writes

const QString kMessageNumeroCESS =
    QStringLiteral("Le numéro de certificat doit être composé de 9 chiffres et respecter la nomenclature "
                   "suivante : XXXX-YYYYY");

TDiplomes *GetDiplomesCertificats(TEleve *eleve)
{
    TOwnedSlot &slot = eleve->Cache.Slot(TCacheEleve::Diplomes);
    TDiplomes *tenus = slot.Get<TDiplomes>();
    // A list with unsaved changes is kept even under the other right, because a fresh load would
    // lose them.
    if (tenus && (tenus->Module == ModuleDroit::Certificats || tenus->IsModified()))
        return tenus;
    return slot.Put(std::make_unique<TDiplomes>(eleve->ELEVE_ID, ModuleDroit::Certificats));
}

namespace {
// The pupil's certificate of that type, made (not saved) when missing.
TDiplome *DiplomeAEcrire(TEleve *eleve, int typeCertificat, int resultat, int session)
{
    // Called for its effect on the slot: GetOrCreateDiplome below then searches and adds in the
    // list held under the certificates' right.
    GetDiplomesCertificats(eleve);
    return eleve->GetOrCreateDiplome(typeCertificat, resultat, session);
}

// A refused write leaves the values the certificate held.
struct TValeursDiplome
{
    // Holds the fields the writers below can change, profiles included because Add may clear them.
    // A writer that changes another field, such as RESTRICTIONS, must add it here and in Remet.
    explicit TValeursDiplome(const TDiplome &d)
        : resultat(d.TYPE_RESULTAT), session(d.TYPE_SESSION), numero(d.NUMERO), profils(d.NOM_CQ)
    {
    }
    void Remet(TDiplome &d) const
    {
        d.TYPE_RESULTAT = resultat;
        d.TYPE_SESSION = session;
        d.NUMERO = numero;
        d.NOM_CQ = profils;
    }
    std::uint8_t resultat, session;
    QString numero;
    std::array<QString, NombreProfilsCertificat> profils;
};

// Saves the pupil's certificates; on a refusal a new row is dropped and a
// held one gets its values back.
void EnregistreDiplome(TDiplomes *liste, TDiplome *d, bool nouveau, const TValeursDiplome &avant)
{
    try {
        liste->Save();
    } catch (...) {
        if (nouveau) {
            // Taken out of the list before it is freed, so the list is not left with a dangling
            // pointer.
            liste->Remove(d);
            delete d;
        } else {
            avant.Remet(*d);
        }
        throw;
    }
}
} // namespace

TDiplome *SetResultatDiplome(TEleve *eleve, int typeCertificat, int resultat, int session,
                             const QStringList *profils)
{
    ExigeDroit({.Module = ModuleDroit::Certificats});
    TDiplomes *liste = GetDiplomesCertificats(eleve);
    // Asked before the next line makes the row, after which the search would always succeed. The
    // answer decides whether a refusal drops the row or restores it.
    const bool nouveau = eleve->FindDiplome(typeCertificat) == nullptr;
    TDiplome *d = DiplomeAEcrire(eleve, typeCertificat, resultat, session);
    // Taken before the assignments; for an existing certificate these are the values to go back
    // to.
    const TValeursDiplome avant(*d);
    d->TYPE_RESULTAT = static_cast<std::uint8_t>(resultat);
    d->TYPE_SESSION = static_cast<std::uint8_t>(session);
    if (profils)
        d->SetNomsCQ(*profils);
    // The row is already in the list; this pass applies the profile rule after the new result and
    // profiles are set, and hands the change to the base class.
    d = liste->Add(d);
    EnregistreDiplome(liste, d, nouveau, avant);
    return d;
}

// Works in two passes: the first collects the pupils whose certificate differs, the second writes
// them. For a decision 1 in session 2, a certificate holding 1 and session 1 is written, one
// holding 1 and session 2 is skipped.
int UpdateDiplomeFromDelibe(const QList<TEleve *> &eleves, int typeCertificat)
{
    struct TChangement
    {
        TEleve *eleve;
        int resultat;
        int session;
    };
    std::vector<TChangement> changements;
    for (TEleve *eleve : eleves) {
        if (!eleve)
            continue;
        const tEtudeEleve etude = eleve->GetEtude();
        if (etude.TYPE_RESULTAT == 0)
            continue;
        // The slot is settled before the search, so the comparison is made on the list the second
        // pass will write.
        GetDiplomesCertificats(eleve);
        const TDiplome *d = eleve->FindDiplome(typeCertificat);
        if (d && d->TYPE_RESULTAT == etude.TYPE_RESULTAT && d->TYPE_SESSION == etude.RESULTAT)
            continue;
        changements.push_back({eleve, etude.TYPE_RESULTAT, etude.RESULTAT});
    }
    if (changements.empty())
        return 0;
    // Asked only once there is something to write, so a run without changes needs no right; still
    // ahead of the first change.
    ExigeDroit({.Module = ModuleDroit::Certificats});

    std::vector<std::tuple<TDiplomes *, TDiplome *, bool, TValeursDiplome>> ecrits;
    // Declared outside the try, so it still exists while the catch block puts the objects back and
    // is destroyed only afterwards.
    TSaveTransaction transaction;
    try {
        for (const TChangement &c : changements) {
            TDiplomes *liste = GetDiplomesCertificats(c.eleve);
            transaction.Track(*liste);
            const bool nouveau = c.eleve->FindDiplome(typeCertificat) == nullptr;
            TDiplome *d = DiplomeAEcrire(c.eleve, typeCertificat, c.resultat, c.session);
            // Noted before the values change and before the save, so the row whose own save fails
            // is undone as well.
            ecrits.emplace_back(liste, d, nouveau, TValeursDiplome(*d));
            d->TYPE_RESULTAT = static_cast<std::uint8_t>(c.resultat);
            d->TYPE_SESSION = static_cast<std::uint8_t>(c.session);
            liste->Add(d);
            liste->Save();
        }
        transaction.Commit();
    } catch (...) {
        // Undoes every pupil handled so far, including those whose save went through, since their
        // rows share the transaction that was not committed.
        for (auto &[liste, d, nouveau, avant] : ecrits) {
            if (nouveau) {
                liste->Remove(d);
                delete d;
            } else {
                avant.Remet(*d); // the transaction gives back its state
            }
        }
        throw;
    }
    return static_cast<int>(changements.size());
}

bool IsNumeroCESSValide(const QString &numero)
{
    static const QRegularExpression forme(QStringLiteral("^[0-9]{4}-[0-9]{5}$"));
    // Accepts "2024-12345" and refuses "2024-1234". Trimming also removes a final line break,
    // which "$" alone would let through.
    return forme.match(numero.trimmed()).hasMatch();
}

// The form is checked before the right, so a malformed number gives false and a message even to a
// user who may not write; a missing right or failed save throws.
bool SetNumeroCESS(TEleve *eleve, const QString &numero, QString *erreur)
{
    if (!IsNumeroCESSValide(numero)) {
        if (erreur)
            *erreur = kMessageNumeroCESS;
        return false;
    }
    ExigeDroit({.Module = ModuleDroit::Certificats});
    TDiplomes *liste = GetDiplomesCertificats(eleve);
    const int cess = 2;
    const bool nouveau = eleve->FindDiplome(cess) == nullptr;
    // The zeros apply only when the certificate is made here; an existing one keeps its result and
    // session.
    TDiplome *d = DiplomeAEcrire(eleve, cess, 0, 0);
    const TValeursDiplome avant(*d);
    d->NUMERO = numero.trimmed();
    d = liste->Add(d);
    EnregistreDiplome(liste, d, nouveau, avant);
    return true;
}

// The key is the trimmed grid code, with the three language codes added for level 6 of teaching
// type 1. The dashes stay when a language is empty, which keeps the positions fixed: grid "G" with
// languages "A", "B" and none gives "G-A-B-".
QString TEleve::GetCleAnnexe()
{
    const tEtudeEleve etude = GetEtude();
    // The class object takes precedence when there is one; the study record supplies the level and
    // type otherwise, and the languages in both cases.
    const int niveau = Classe ? Classe->Niveau : etude.NIVEAU;
    const int typeEnseignement = Classe ? Classe->TypeEnseignement : etude.TYPE_ENSEIGNEMENT;
    QString cle = GRILLE_CODE.trimmed();
    if (niveau == 6 && typeEnseignement == 1)
        cle += QLatin1Char('-') + etude.CODE_LANGUE.trimmed() + QLatin1Char('-') +
               etude.CODE_LANGUE_2.trimmed() + QLatin1Char('-') + etude.CODE_LANGUE_3.trimmed();
    return cle;
}
