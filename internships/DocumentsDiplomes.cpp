/*
 * Turns a certificate type into the ordered documents offered for it. The documents themselves are
 * a constant table, converted once to Qt strings and reached by number; the database supplies only
 * pairs of type and document number. Constructing a TDocumentsDiplomes runs Load, for which SetSQL
 * gives the query and LoadItems copies the rows into m_lignes. GetDocuments then filters those
 * rows and resolves their numbers through DocumentCertificat, without another query.
 */
#include "internships/DocumentsDiplomes.h"

#include "platform/TQuery.h"

namespace {
// The number is not stored: it is the row's position plus one. A row inserted in the middle would
// renumber those after it and change what the stored RAPPORT_ID values mean.
struct TDocumentFixe
{
    // Not a key: numbers 3 and 5 share tag 100, 25 and 26 share 250.
    int tag;
    bool pageClasse;
    // False for numbers 7 to 9, whose rows still hold their place so that the next one stays
    // number 10.
    bool actif;
    const char *libelle;
};

// Numbers 1..34, in order; PARAM_CERTIFICAT_DOCUMENT points at them.
const TDocumentFixe kDocuments[NombreDocumentsCertificat] = {
    {11, true, true, "Procès Verbal pour le certificat d'étude"},
    {50, true, true, "Liste des élèves"},
    {100, false, true, "Annexes 4"},
    {40, false, true, "Annexes 6"},
    {100, false, true, "Annexes 4"},
    {20, false, true, "Annexes 5"},
    {0, false, false, ""},
    {0, false, false, "Annexe 7"},
    {0, false, false, "Annexe 8"},
    {30, true, true, "Procès Verbal pour le certificat de qualification"},
    {60, true, true, "Certificat d'étude (Formule provisoire)"},
    {70, true, true, "CESS (Formule provisoire)"},
    {80, true, true, "Certificat de Qualification"},
    {90, true, true, "Liste officielle des élèves réguliers"},
    {110, true, true, "Certificat d'étude"},
    {120, true, true, "Certificat de gestion"},
    {130, true, true, "Certificat de Qualification (Formule provisoire)"},
    {180, true, true, "Annexe A : Procès Verbal"},
    {190, true, true, "Certificat d'enseignement secondaire du deuxième degré"},
    {200, true, true,
     "Certificat de Qualification de 7e année puériculture (élèves ayant terminé une 6e P puériculture)"},
    {210, true, true,
     "Certificat de Qualification de 7e année puériculture (élèves ayant obtenu le C.E.S.S. en fin de 6eTQ)"},
    {220, true, true, "Procès Verbal pour l'attestation de compétences complémentaires"},
    {230, true, true, "Attestation de compétences complémentaires"},
    {240, true, true, "Attestation de compétences complémentaires (Formule provisoire)"},
    {250, true, true, "Transmission informatique de l'Annexe A vers l'administration"},
    {250, true, true, "Transmission informatique des procès verbaux vers l'administration"},
    {270, true, true, "Attestation de compétences professionnelles specifiques : Steward de football"},
    {280, true, true,
     "Attestation de compétences professionnelles specifiques : Gardien / Gardienne de la paix"},
    {290, true, true, "Attestation de compétences générale : Agent / Agente de gardiennage"},
    {300, true, true, "Certificat d'études de base (CEB)"},
    {310, true, true, "Attestation de compétences professionnelles du 2e degré"},
    {330, true, true, "Certificat de qualification spécifique de l'enseignement secondaire professionnel"},
    {340, true, true,
     "Certificat de qualification spécifique de l'enseignement secondaire professionnel (formule "
     "provisoire)"},
    {350, true, true, "Liste des résultats par matricule"},
};

const std::array<TRapportCertificat, NombreDocumentsCertificat> &Documents()
{
    // Filled on the first call and kept until the program ends, so the pointers DocumentCertificat
    // hands out stay valid and are not to be freed.
    static const auto table = [] {
        std::array<TRapportCertificat, NombreDocumentsCertificat> t;
        for (int i = 0; i < NombreDocumentsCertificat; ++i)
            t[i] = {i + 1, QString::fromUtf8(kDocuments[i].libelle), kDocuments[i].tag,
                    kDocuments[i].pageClasse, kDocuments[i].actif};
        return t;
    }();
    return table;
}
} // namespace

const TRapportCertificat *DocumentCertificat(int numero)
{
    // Number 1 is index 0 and 34 is index 33; 0 and 35 give null.
    return numero >= 1 && numero <= NombreDocumentsCertificat ? &Documents()[numero - 1] : nullptr;
}

TDocumentsDiplomes::TDocumentsDiplomes() : TMasterDetail(true)
{
    Load();
}

void TDocumentsDiplomes::SetSQL()
{
    // ORDRE is not kept in m_lignes: the row order alone carries it through to GetDocuments.
    SelectSQL = QStringLiteral(
        "SELECT TYPE_CERTIFICAT, RAPPORT_ID FROM PARAM_CERTIFICAT_DOCUMENT ORDER BY TYPE_CERTIFICAT, ORDRE");
    KeyField = QStringLiteral("TYPE_CERTIFICAT");
    Query->SQL().SetText(SelectSQL);
}

void TDocumentsDiplomes::LoadItems()
{
    // Without this, a second load would append the same rows again.
    m_lignes.clear();
    while (!Query->Eof()) {
        m_lignes.push_back({Query->FieldByName(QStringLiteral("TYPE_CERTIFICAT")).AsInteger(),
                            Query->FieldByName(QStringLiteral("RAPPORT_ID")).AsInteger()});
        Query->Next();
    }
}

void TDocumentsDiplomes::GetDocuments(int type, TRapportsCertificat &documents) const
{
    // The caller's array may hold an earlier type's documents; clearing it leaves Numero 0 after
    // the last one found.
    documents.fill(TRapportCertificat{});
    std::size_t k = 0;
    for (const TLigne &l : m_lignes) {
        if (l.Type != type)
            continue;
        // An unknown number is skipped before k moves, so it leaves no gap. Actif is not tested:
        // an inactive document takes an entry too.
        const TRapportCertificat *d = DocumentCertificat(l.Rapport);
        if (!d)
            continue;
        if (k == documents.size())
            break;
        documents[k++] = *d;
    }
}

TRapportsCertificat TDocumentsDiplomes::GetDocuments(int type) const
{
    TRapportsCertificat documents;
    GetDocuments(type, documents);
    return documents;
}
