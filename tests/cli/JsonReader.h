// A small strict JSON reader for tests: reads back the documents twinsift-cli writes, so that
// their form is checked by a parser and not by text comparison.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CJsonMember;

struct CJsonValue {
    enum class EKind { Null, Bool, Number, String, Array, Object };
    EKind kind = EKind::Null;
    bool bValue = false;
    // Numbers are integers in these documents; a fraction or exponent is refused.
    std::int64_t nValue = 0;
    std::string strValue;
    std::vector<CJsonValue> items;
    // Members of an object in document order. A vector may hold a type not yet complete; a
    // std::pair may not, so a member is a struct of its own.
    std::vector<CJsonMember> members;

    // The member of an object; throws when it is missing or this is no object.
    const CJsonValue& operator[](const std::string& strKey) const;
    bool Has(const std::string& strKey) const;
};

struct CJsonMember {
    std::string strKey;
    CJsonValue value;
};

// Parses a whole document. Throws std::runtime_error on any fault, trailing text included.
CJsonValue ParseJson(const std::string& strText);
