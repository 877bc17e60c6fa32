/*
 * Loads the attestations valid for one school year and answers lookups by class code, result, age,
 * session or annex number. SetSQL supplies the query and LoadItems turns its rows into objects;
 * after that each lookup scans the loaded items in id order without going back to the database.
 * Annex numbers are compared and sorted through the key built by AttCleAnnexe.
 * TEcole::GetAttestations creates the catalogue on demand and keeps it in the school's cache.
 */
#include "internships/Class_Attestations.h"

#include "model/school/QUIOCLASSE.h"
#include "platform/TQuery.h"

#include <QSet>

#include <algorithm>

namespace {
QString AttCol(const char *name)
{
    return QString::fromLatin1(name);
}

// Null, negative and over-255 values become 0 instead of being cut to eight bits: 300 gives 0,
// where a plain cast would give 44.
std::uint8_t AttOctet(const TField &f)
{
    const qint64 n = f.IsNull() ? 0 : f.AsInteger();
    return n < 0 || n > 255 ? 0 : static_cast<std::uint8_t>(n);
}

// Result n becomes bit n, so 1, 2 and 4 combine to 2 + 4 + 16 = 22. A number outside 0 to 31
// yields no bit and is therefore absent from the result sets.
quint32 AttBit(int n)
{
    return n >= 0 && n < 32 ? (quint32{1} << n) : 0;
}

// "5" and "5a" sort with "12": a leading zero before a lone first digit.
QString AttCleAnnexe(const QString &numero)
{
    if (numero.size() == 1)
        return QLatin1Char('0') + numero;
    // Covers a digit followed by a non-digit: "4bis" becomes "04bis" and sorts after "04" and
    // before "10". "12" and "05" stay as they are. Text order then follows numeric order for
    // numbers up to 99.
    if (numero.size() > 1 && numero[0] >= QLatin1Char('1') && numero[0] <= QLatin1Char('9') &&
        !numero[1].isDigit())
        return QLatin1Char('0') + numero;
    return numero;
}
} // namespace

// Load must come after AnneeScolaire is initialised, because SetSQL binds it as the query's year.
TAttestations::TAttestations(int anneeScolaire) : TDistributor(true), AnneeScolaire(anneeScolaire)
{
    Load();
}

// ANNEE_OBSOLETE is the last year in which a row is still loaded: 2020 is kept for school year
// 2020 and dropped for 2021. NULL sets no limit. The ORDER BY fixes the order in which the lookups
// meet the rows.
void TAttestations::SetSQL()
{
    SelectSQL =
        QStringLiteral("SELECT ATTESTATION_ID, CODECLASSE, TYPE_RESULTAT, LIBELLE_COURT, LIBELLE_OFFICIEL, "
                       "NUMERO_ANNEXE, REMARQUES, OBSOLETE, OPTIONS_TYPE, SESSION, AGE_MIN, AGE_MAX, "
                       "TYPE_CERTIFICAT FROM ATTESTATIONS WHERE (ANNEE_OBSOLETE >= :iAnnee) OR "
                       "(ANNEE_OBSOLETE IS NULL) ORDER BY ATTESTATION_ID");
    KeyField = QStringLiteral("ATTESTATION_ID");
    CounterName = QStringLiteral("ATTESTATION");
    Query->SQL().SetText(SelectSQL);
    Query->ParamByName(QStringLiteral("iAnnee")).SetAsInteger(AnneeScolaire);
}

void TAttestations::LoadItems()
{
    while (!Query->Eof()) {
        auto *a = new TAttestation;
        Items.append(a);
        a->Id = Query->FieldByName(KeyField).AsInteger();
        a->CODECLASSE = Query->FieldByName(AttCol("CODECLASSE")).AsString();
        a->TYPE_RESULTAT = AttOctet(Query->FieldByName(AttCol("TYPE_RESULTAT")));
        a->LIBELLE_COURT = Query->FieldByName(AttCol("LIBELLE_COURT")).AsString();
        a->LIBELLE_OFFICIEL = Query->FieldByName(AttCol("LIBELLE_OFFICIEL")).AsString();
        a->NUMERO_ANNEXE = Query->FieldByName(AttCol("NUMERO_ANNEXE")).AsString();
        a->REMARQUES = Query->FieldByName(AttCol("REMARQUES")).AsString();
        // Separate from the year filter: a row ending in 2020 is loaded for 2020 and may already
        // carry this flag. Among the lookups, only ListeNumerosAnnexes tests it.
        a->OBSOLETE = Query->FieldByName(AttCol("OBSOLETE")).AsString().trimmed() == QLatin1String("1");
        a->OPTIONS_TYPE = AttOctet(Query->FieldByName(AttCol("OPTIONS_TYPE")));
        const TField &session = Query->FieldByName(AttCol("SESSION"));
        a->SESSION = session.IsNull() ? 0 : static_cast<int>(session.AsInteger());
        a->AGE_MIN = static_cast<int>(Query->FieldByName(AttCol("AGE_MIN")).AsInteger());
        a->AGE_MAX = static_cast<int>(Query->FieldByName(AttCol("AGE_MAX")).AsInteger());
        a->TYPE_CERTIFICAT = AttOctet(Query->FieldByName(AttCol("TYPE_CERTIFICAT")));
        Query->Next();
    }
}

// Null also for an attestation that exists in the table but was no longer valid in this school
// year.
TAttestation *TAttestations::FindById(int id) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->Id == id)
            return GetItem(i);
    return nullptr;
}

// The class code must match exactly. If a class has results 5 and 6, the set is 32 + 64 = 96; an
// unknown code gives 0.
quint32 TAttestations::GetTypesResultat(const QString &codeClasse) const
{
    quint32 set = 0;
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->CODECLASSE == codeClasse)
            set |= AttBit(GetItem(i)->TYPE_RESULTAT);
    return set;
}

// Age bounds are inclusive. A row with both ages at 0 matches only age 0 here, whereas
// ListeAnnexesClasseAge accepts it for every age.
quint32 TAttestations::GetTypesResultatAge(const QString &codeClasse, int age, int typeCertificat) const
{
    quint32 set = 0;
    for (int i = 0; i < Count(); ++i) {
        const TAttestation *a = GetItem(i);
        if (a->CODECLASSE == codeClasse && a->TYPE_CERTIFICAT == typeCertificat && a->AGE_MIN <= age &&
            age <= a->AGE_MAX)
            set |= AttBit(a->TYPE_RESULTAT);
    }
    return set;
}

// Each line pairs the text to show with the attestation held by this catalogue, not a copy. A row
// without an annex number stays in the list under a fixed text.
TAttestationLines TAttestations::ListeAnnexes(const QString &codeClasse, int typeResultat) const
{
    TAttestationLines liste;
    for (int i = 0; i < Count(); ++i) {
        TAttestation *a = GetItem(i);
        if (a->CODECLASSE == codeClasse && a->TYPE_RESULTAT == typeResultat)
            liste.append({a->NUMERO_ANNEXE.isEmpty() ? QStringLiteral("Aucune attestation spécifique")
                                                     : QStringLiteral("Annexe ") + a->NUMERO_ANNEXE,
                          a});
    }
    return liste;
}

TAttestationLines TAttestations::ListeAnnexesAge(const QString &codeClasse, int typeResultat, int age,
                                                 int typeCertificat) const
{
    TAttestationLines liste;
    for (int i = 0; i < Count(); ++i) {
        TAttestation *a = GetItem(i);
        if (a->CODECLASSE == codeClasse && a->TYPE_RESULTAT == typeResultat &&
            a->TYPE_CERTIFICAT == typeCertificat && a->AGE_MIN <= age && age <= a->AGE_MAX)
            liste.append({QStringLiteral("Annexe ") + a->NUMERO_ANNEXE, a});
    }
    return liste;
}

// A row with SESSION 0 serves any session, while one with 2 answers only for session 2.
bool TAttestations::Existe(const QString &codeClasse, int typeResultat, int session) const
{
    for (int i = 0; i < Count(); ++i) {
        const TAttestation *a = GetItem(i);
        if (a->CODECLASSE == codeClasse && a->TYPE_RESULTAT == typeResultat &&
            (a->SESSION == 0 || a->SESSION == session))
            return true;
    }
    return false;
}

// Gives one line per annex key, represented by its first eligible row in id order. The text is the
// padded key, such as "05", not the stored number.
TAttestationLines TAttestations::ListeNumerosAnnexes() const
{
    TAttestationLines liste;
    QSet<QString> vues;
    for (int i = 0; i < Count(); ++i) {
        TAttestation *a = GetItem(i);
        const QString cle = AttCleAnnexe(a->NUMERO_ANNEXE);
        if (a->OBSOLETE ||
            !(a->CODECLASSE.startsWith(QLatin1Char('1')) || a->CODECLASSE.startsWith(QLatin1Char('R'))) ||
            vues.contains(cle))
            continue;
        // Only accepted rows are remembered, so an obsolete one does not hide a later valid row
        // with the same number.
        vues.insert(cle);
        liste.append({cle, a});
    }
    std::sort(liste.begin(), liste.end(), [](const auto &x, const auto &y) { return x.first < y.first; });
    return liste;
}

TAttestations *TEcole::GetAttestations()
{
    // The year is read when the catalogue is created; one already in the cache is returned with
    // the year it was built for.
    return Cache(TCacheEcole::Attestations).GetOrCreate<TAttestations>([this] {
        return std::make_unique<TAttestations>(AnneeScolaire);
    });
}

QString TAttestations::CleAnnexe(const QString &numeroAnnexe)
{
    return AttCleAnnexe(numeroAnnexe);
}

TAttestationLines TAttestations::ListeAnnexesClasse(const QString &codeClasse) const
{
    TAttestationLines liste;
    for (int i = 0; i < Count(); ++i) {
        TAttestation *a = GetItem(i);
        if (a->CODECLASSE == codeClasse)
            liste.append({a->NUMERO_ANNEXE.isEmpty() ? QStringLiteral("Aucune attestation spécifique")
                                                     : QStringLiteral("Annexe ") + a->NUMERO_ANNEXE,
                          a});
    }
    // Sorting on the keys, not on the displayed text, puts "Annexe 4bis" before "Annexe 10". The
    // stable sort keeps rows sharing an annex in id order.
    std::stable_sort(liste.begin(), liste.end(), [](const auto &x, const auto &y) {
        return AttCleAnnexe(x.second->NUMERO_ANNEXE) < AttCleAnnexe(y.second->NUMERO_ANNEXE);
    });
    return liste;
}

TAttestationLines TAttestations::ListeAnnexesClasseAge(const QString &codeClasse, int age) const
{
    TAttestationLines liste;
    for (const auto &ligne : ListeAnnexesClasse(codeClasse)) {
        const TAttestation *a = ligne.second;
        // Two zeros mean that no age range was set, so the row fits every pupil. The annex order
        // of ListeAnnexesClasse is preserved.
        const bool sansAge = a->AGE_MIN == 0 && a->AGE_MAX == 0;
        if (sansAge || (a->AGE_MIN <= age && age <= a->AGE_MAX))
            liste.append(ligne);
    }
    return liste;
}

// The argument is trimmed and turned into a key, so "5", " 5 " and "05" find the same rows.
// Obsolete rows that were loaded are included.
QList<TAttestation *> TAttestations::ListeParAnnexe(const QString &numeroAnnexe) const
{
    QList<TAttestation *> liste;
    const QString cle = AttCleAnnexe(numeroAnnexe.trimmed());
    // Without this exit, a blank argument would match every row that has no annex number.
    if (cle.isEmpty())
        return liste;
    for (int i = 0; i < Count(); ++i)
        if (AttCleAnnexe(GetItem(i)->NUMERO_ANNEXE) == cle)
            liste.append(GetItem(i));
    return liste;
}
