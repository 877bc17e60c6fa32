#pragma once

#include "core/TBaseClasse.h"

#include <QString>

#include <array>
#include <vector>

// One printable certificate document of the fixed table (numbers 1..34).
struct TRapportCertificat
{
    int Numero = 0; // 0: an unused entry
    QString Libelle;
    int Tag = 0;             // the template's tag
    bool PageClasse = false; // the wizard asks for the classes
    bool Actif = false;      // can be chosen
};

inline constexpr int NombreDocumentsCertificat = 34;
// At most this many documents are offered for one certificate type.
inline constexpr int NombreDocumentsParType = 11;
using TRapportsCertificat = std::array<TRapportCertificat, NombreDocumentsParType>;

// The fixed table's entry of that number; null outside 1..34.
const TRapportCertificat *DocumentCertificat(int numero);

// The documents offered for each certificate type (PARAM_CERTIFICAT_DOCUMENT),
// in the delivered order; read once, never written.
class TDocumentsDiplomes : public TMasterDetail
{
public:
    TDocumentsDiplomes();

    // Entry k holds the type's k-th document; the rest keep number 0. A row
    // naming no document of the table, or past the eleventh, is ignored.
    void GetDocuments(int type, TRapportsCertificat &documents) const;
    TRapportsCertificat GetDocuments(int type) const;

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int) override {}

private:
    struct TLigne
    {
        int Type = 0;
        int Rapport = 0;
    };
    std::vector<TLigne> m_lignes;
};
