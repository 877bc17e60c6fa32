#pragma once

#include "core/TBaseClasse.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <cstdint>

// One decision attestation ("annexe") of the catalogue (ATTESTATIONS).
class TAttestation : public TBaseObject
{
public:
    QString CODECLASSE;
    std::uint8_t TYPE_RESULTAT = 0;
    QString LIBELLE_COURT;
    QString LIBELLE_OFFICIEL;
    QString NUMERO_ANNEXE;
    QString REMARQUES;
    bool OBSOLETE = false;
    std::uint8_t OPTIONS_TYPE = 0; // 1: the form-sections are chosen
    int SESSION = 0;               // 0 any
    int AGE_MIN = 0;
    int AGE_MAX = 0;
    std::uint8_t TYPE_CERTIFICAT = 0;
};

// Lines of a choice list, each with its attestation.
using TAttestationLines = QList<QPair<QString, TAttestation *>>;

// The attestations still valid in a school year: those whose ANNEE_OBSOLETE
// is that year or later, or not set. Read only.
class TAttestations : public TDistributor
{
public:
    explicit TAttestations(int anneeScolaire);

    const int AnneeScolaire;

    TAttestation *GetItem(int index) const
    {
        return index >= 0 && index < Count() ? static_cast<TAttestation *>(Items[index]) : nullptr;
    }
    TAttestation *FindById(int id) const;
    // The decisions (bits 0..31) the class code's attestations attest.
    quint32 GetTypesResultat(const QString &codeClasse) const;
    // The same among the rows of a certificate type whose age range holds `age`.
    quint32 GetTypesResultatAge(const QString &codeClasse, int age, int typeCertificat) const;
    // "Annexe " + number per row of the class code and decision;
    // "Aucune attestation spécifique" for a row without number.
    TAttestationLines ListeAnnexes(const QString &codeClasse, int typeResultat) const;
    // "Annexe " + number per row of that certificate type within its ages.
    TAttestationLines ListeAnnexesAge(const QString &codeClasse, int typeResultat, int age,
                                      int typeCertificat) const;
    // A row of the class code and decision for any session or that one.
    bool Existe(const QString &codeClasse, int typeResultat, int session) const;
    // The distinct annex keys ("5" as "05") of the rows in force of the
    // secondary classes, sorted.
    TAttestationLines ListeNumerosAnnexes() const;
    // The annex check's name for the same list.
    TAttestationLines ListeAnnexesDistinctes() const { return ListeNumerosAnnexes(); }
    // Every row of the class code, "Annexe " + number (or "Aucune attestation
    // spécifique"), by annex key.
    TAttestationLines ListeAnnexesClasse(const QString &codeClasse) const;
    // The rows of the class code whose age range holds `age`; a row without
    // range (0 and 0) holds every age.
    TAttestationLines ListeAnnexesClasseAge(const QString &codeClasse, int age) const;
    // The rows whose annex key ("5" as "05") is that of `numeroAnnexe`,
    // in catalogue order.
    QList<TAttestation *> ListeParAnnexe(const QString &numeroAnnexe) const;
    // "5" → "05", "5a" → "05a"; others unchanged.
    static QString CleAnnexe(const QString &numeroAnnexe);

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int) override {}
};
