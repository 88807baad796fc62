// Received fields of the servers found in real mail, read as hops, and the chain's delays and
// flags.
#include "analysis/received_chain.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using quorlen::analysis::BuildReceivedChain;
using quorlen::analysis::IsPrivateAddress;
using quorlen::analysis::ParseReceived;

struct ReceivedCase {
    const char* mta;
    const char* field;
    const char* from;
    const char* by;
    const char* ip;
    const char* with;  // its first word
    int tls;           // 1 stated, 0 a protocol without it, -1 not said
    const char* time;  // ISO 8601 UTC
};

// Each line as a server wrote it (from the shared corpus, unfolded).
const ReceivedCase kCases[] = {
    {"Postfix",
     "from omr-d22.mx.aol.com (omr-d22.mx.aol.com [205.188.249.66]) by core1.definbox.com "
     "(Postfix) with ESMTP id 5C0C82D12E3 for <bounce@example.com>; Fri, 29 Jul 2011 08:09:01 "
     "+0000 (UTC)",
     "omr-d22.mx.aol.com", "core1.definbox.com", "205.188.249.66", "ESMTP", 0,
     "2011-07-29T08:09:01Z"},
    // TLS stated in a nested comment after the sender.
    {"Postfix TLS",
     "from mx1.freebsd.org (mx1.freebsd.org [96.47.72.80]) (using TLSv1.3 with cipher "
     "TLS_AES_256_GCM_SHA384 (256/256 bits) key-exchange X25519) (Client CN \"mx1.freebsd.org\", "
     "Issuer \"YR1\" (not verified)) by mx2.freebsd.org (Postfix) with ESMTPS id 4gkvHD5qV5z4cym "
     "for <x@smrk.net>; Tue, 23 Jun 2026 05:47:52 +0000 (UTC) (envelope-from a@FreeBSD.org)",
     "mx1.freebsd.org", "mx2.freebsd.org", "96.47.72.80", "ESMTPS", 1, "2026-06-23T05:47:52Z"},
    {"Postfix IPv6",
     "from mlmmj.nyi.freebsd.org (mlmmj.nyi.freebsd.org [IPv6:2610:1c1:1:606c::50:24]) by "
     "mx1.freebsd.org (Postfix) with ESMTP id 4gkvHD4vQVz4H4g; Tue, 23 Jun 2026 05:47:52 +0000",
     "mlmmj.nyi.freebsd.org", "mx1.freebsd.org", "2610:1c1:1:606c::50:24", "ESMTP", 0,
     "2026-06-23T05:47:52Z"},
    {"Exchange 2007",
     "from mx01.medieveven.no (192.168.42.42) by epost.vartland.no (192.168.73.7) with Microsoft "
     "SMTP Server id 8.1.393.1; Fri, 30 Oct 2009 20:08:07 +0100",
     "mx01.medieveven.no", "epost.vartland.no", "192.168.42.42", "Microsoft", 0,
     "2009-10-30T19:08:07Z"},
    {"Exchange Online",
     "from LO4P123CA0318.GBRP123.PROD.OUTLOOK.COM (2603:10a6:600:197::17) by "
     "LO0P123MB5470.GBRP123.PROD.OUTLOOK.COM (2603:10a6:600:21c::9) with Microsoft SMTP Server "
     "(version=TLS1_2, cipher=TLS_ECDHE_RSA_WITH_AES_256_GCM_SHA384) id 15.20.4909.8; Wed, 26 Jan "
     "2022 09:06:51 +0000",
     "LO4P123CA0318.GBRP123.PROD.OUTLOOK.COM", "LO0P123MB5470.GBRP123.PROD.OUTLOOK.COM",
     "2603:10a6:600:197::17", "Microsoft", 1, "2022-01-26T09:06:51Z"},
    {"Sendmail",
     "from int-mx02.intmail.prod.int.phx2.redhat.com (int-mx02.intmail.prod.int.phx2.redhat.com "
     "[10.5.11.12]) by mx1.redhat.com (8.13.8/8.13.8) with ESMTP id o5NH59sl011966 "
     "(version=TLSv1/SSLv3 cipher=DHE-RSA-AES256-SHA bits=256 verify=OK); Wed, 23 Jun 2010 "
     "13:05:09 -0400",
     "int-mx02.intmail.prod.int.phx2.redhat.com", "mx1.redhat.com", "10.5.11.12", "ESMTP", 1,
     "2010-06-23T17:05:09Z"},
    {"Exim",
     "from marcos.anarc.at ([206.248.172.91]) by fethera.tethera.net with esmtp (Exim 4.89) "
     "(envelope-from <anarcat@orangeseeds.org>) id 1exz1i-0002aa-If for david@tethera.net; Mon, "
     "19 Mar 2018 13:56:54 -0400",
     "marcos.anarc.at", "fethera.tethera.net", "206.248.172.91", "esmtp", 0,
     "2018-03-19T17:56:54Z"},
    {"Exim TLS",
     "from alioth-lists-01.debian.net ([2001:ba8:0:2c77:0:4:0:1]) by mailly.debian.org with "
     "esmtps (TLS1.2:ECDHE_RSA_AES_256_GCM_SHA384:256) (Exim 4.89) id 1ga32O-0004V7-4x for "
     "david@tethera.net; Thu, 20 Dec 2018 18:27:12 +0000",
     "alioth-lists-01.debian.net", "mailly.debian.org", "2001:ba8:0:2c77:0:4:0:1", "esmtps", 1,
     "2018-12-20T18:27:12Z"},
    {"Gmail",
     "from nm3.bullet.mail.sp2.yahoo.com (nm3.bullet.mail.sp2.yahoo.com. [98.139.91.73]) by "
     "mx.google.com with SMTP id nl9si8108825pbc.6.2012.06.29.05.06.39; Fri, 29 Jun 2012 "
     "05:06:40 -0700 (PDT)",
     "nm3.bullet.mail.sp2.yahoo.com", "mx.google.com", "98.139.91.73", "SMTP", 0,
     "2012-06-29T12:06:40Z"},
    {"Gmail internal",
     "by 2002:a05:6a10:a0d1:0:0:0:0 with SMTP id o17csp1234pxj; Wed, 26 Jan 2022 01:06:52 -0800 "
     "(PST)",
     "", "2002:a05:6a10:a0d1:0:0:0:0", "", "SMTP", 0, "2022-01-26T09:06:52Z"},
    {"Cyrus LMTP",
     "from alderaan.linagora.com (smtp.linagora.dc1 [172.16.18.53]) by imap (Cyrus "
     "v2.2.13-Debian-2.2.13-19+squeeze3) with LMTPA; Wed, 10 Jun 2015 10:45:29 +0200",
     "alderaan.linagora.com", "imap", "172.16.18.53", "LMTPA", 0, "2015-06-10T08:45:29Z"},
    {"qmail",
     "from unknown (HELO mail.example.net) (203.0.113.9) by mx.example.com with SMTP; 15 Nov "
     "2010 09:52:59 -0000",
     "unknown", "mx.example.com", "203.0.113.9", "SMTP", 0, "2010-11-15T09:52:59Z"},
    // A comment, then only a receiver: still a hop.
    {"debbugs", "(at 916808) by bugs.debian.org; 20 Dec 2018 18:25:33 +0000", "", "bugs.debian.org",
     "", "", -1, "2018-12-20T18:25:33Z"},
};

TEST(ReceivedHop, ReadsTheFormsOfEachServer) {
    for (const ReceivedCase& c : kCases) {
        const auto hop = ParseReceived(c.field);
        ASSERT_TRUE(hop.has_value()) << c.mta;
        EXPECT_EQ(hop->from, c.from) << c.mta;
        EXPECT_EQ(hop->by, c.by) << c.mta;
        EXPECT_EQ(hop->ip, c.ip) << c.mta;
        EXPECT_EQ(hop->with.substr(0, hop->with.find(' ')), c.with) << c.mta;
        EXPECT_EQ(hop->tls.has_value() ? (*hop->tls ? 1 : 0) : -1, c.tls) << c.mta;
        ASSERT_TRUE(hop->time.has_value()) << c.mta;
        EXPECT_EQ(hop->time->IsoUtc(), c.time) << c.mta;
    }
}

TEST(ReceivedHop, ACommentOnlyFieldIsNoHop) {
    for (const char* field : {"(qmail 12777 invoked by uid 60001); 29 Jun 2012 12:06:37 -0000",
                              "(qmail 13284 invoked from network); 15 Nov 2010 09:52:59 -0000", "",
                              "; Fri, 29 Jun 2012 05:06:40 -0700", "((unbalanced"}) {
        EXPECT_FALSE(ParseReceived(field).has_value()) << field;
    }
}

TEST(ReceivedChain, DelaysAndFlagsGoBottomUp) {
    // Top to bottom, as stored: the clock of the middle server runs behind.
    const std::vector<std::string> fields = {
        "from b.example (b.example [198.51.100.2]) by c.example with ESMTPS; Fri, 01 Jan 2027 "
        "12:30:00 +0000",
        "(qmail 1 invoked from network); Fri, 01 Jan 2027 10:00:00 +0000",
        "from a.example (a.example [198.51.100.1]) by b.example with SMTP; Fri, 01 Jan 2027 "
        "09:59:50 +0000",
        "from [10.0.0.5] (unknown [10.0.0.5]) by a.example with ESMTPSA; Fri, 01 Jan 2027 "
        "11:00:00 +0100",
    };
    const auto chain = BuildReceivedChain(fields, "Fri, 01 Jan 2027 09:59:00 +0000");
    ASSERT_EQ(chain.hops.size(), 3u);
    EXPECT_EQ(chain.skippedFields, 1);
    EXPECT_EQ(chain.hops[0].by, "a.example");
    EXPECT_FALSE(chain.hops[0].delaySeconds.has_value());
    EXPECT_EQ(*chain.hops[1].delaySeconds, -10);
    EXPECT_EQ(*chain.hops[2].delaySeconds, 2 * 3600 + 30 * 60 + 10);
    const auto has = [](const quorlen::analysis::Hop& hop, const char* flag) {
        return std::find(hop.flags.begin(), hop.flags.end(), flag) != hop.flags.end();
    };
    EXPECT_TRUE(has(chain.hops[0], "private-ip"));
    EXPECT_TRUE(has(chain.hops[1], "negative-delay"));
    EXPECT_TRUE(has(chain.hops[1], "no-tls"));
    EXPECT_TRUE(has(chain.hops[1], "first-external-ip"));
    EXPECT_TRUE(has(chain.hops[2], "gap-over-hour"));
    EXPECT_EQ(chain.firstExternalIp, "198.51.100.1");
    EXPECT_EQ(*chain.totalTransitSeconds, 2 * 3600 + 30 * 60);
    EXPECT_EQ(*chain.dateToFirstHopSeconds, 60);
}

TEST(ReceivedChain, ADateAfterTheFirstHopIsFlagged) {
    const auto chain = BuildReceivedChain(
        {"from a.example ([198.51.100.1]) by b.example; Fri, 01 Jan 2027 10:00:00 +0000"},
        "Fri, 01 Jan 2027 12:00:00 +0000");
    ASSERT_EQ(chain.hops.size(), 1u);
    EXPECT_EQ(*chain.dateToFirstHopSeconds, -7200);
    EXPECT_NE(
        std::find(chain.hops[0].flags.begin(), chain.hops[0].flags.end(), "date-after-first-hop"),
        chain.hops[0].flags.end());
}

TEST(ReceivedChain, PrivateRanges) {
    for (const char* ip :
         {"10.1.2.3", "172.16.0.1", "172.31.255.255", "192.168.1.1", "127.0.0.1", "169.254.1.1",
          "100.64.0.1", "::1", "fd00::1", "fe80::1", "::ffff:192.168.0.1"}) {
        EXPECT_TRUE(IsPrivateAddress(ip)) << ip;
    }
    for (const char* ip : {"172.32.0.1", "8.8.8.8", "198.51.100.7", "2001:db8::1", "not-an-ip"}) {
        EXPECT_FALSE(IsPrivateAddress(ip)) << ip;
    }
}

}  // namespace
